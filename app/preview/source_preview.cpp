#include "preview/source_preview.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "core/message_texts.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "preview/image_view.h"
#include "preview/output_simulation.h"
#include "preview/preview_decoder.h"
#include "tasks/source_panel.h"
#include "widgets/user_prompts.h"

namespace vc {

namespace {

// Sets a flag for a scope and puts the old value back.
class TFlagScope {
 public:
  TFlagScope(bool& flag, bool value) : FFlag(flag), FOld(flag) { FFlag = value; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

}  // namespace

TSourcePreview::TSourcePreview(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)), FDecoder(new TPreviewDecoder(this)) {
  FView = qobject_cast<TImageView*>(FLinks.Source->ImagePrev);
  FTrackTimer.setSingleShot(true);
  FTrackTimer.setInterval(0);
  connect(&FTrackTimer, &QTimer::timeout, this, [this] { TrackBarPlayChange(); });
  connect(FDecoder, &TPreviewDecoder::Opened, this, &TSourcePreview::Opened);
  connect(FDecoder, &TPreviewDecoder::Picture, this, &TSourcePreview::ShowPicture);
  connect(FDecoder, &TPreviewDecoder::SeekFailed, this, &TSourcePreview::SeekFailed);
  connect(FDecoder, &TPreviewDecoder::KeyFrameFound, this, &TSourcePreview::KeyFrameFound);
  connect(FDecoder, &TPreviewDecoder::BusyChanged, this, &TSourcePreview::ShowBusy);
  FLinks.Source->BtnPreview->setProperty("tag", FPreviewMode);
  WireControls();
}

TSourcePreview::~TSourcePreview() {
  // The view must not keep painting a picture of a source that is gone.
  if (FView) FView.data()->ClearPicture();
}

void TSourcePreview::WireControls() {
  TSourcePanel& source = *FLinks.Source;
  connect(source.TrackBarPlay, &QSlider::valueChanged, this, [this] { ScheduleTrackChange(); });
  connect(source.TrackBarPlay, &QSlider::sliderReleased, this, [this] { TrackBarPlayReleased(); });
  source.TrackBarPlay->installEventFilter(this);
  connect(source.BtnPrvKeyFrame, &QPushButton::clicked, this, [this] { BtnPrvKeyFrameClick(); });
  connect(source.BtnNextFrame, &QPushButton::clicked, this, [this] { BtnNextFrameClick(); });
  connect(source.BtnNextKeyFrame, &QPushButton::clicked, this, [this] { BtnNextKeyFrameClick(); });
  connect(source.BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
  connect(source.PM_OutputVideo, &QAction::triggered, this, [this] { PM_OutputVideoClick(pmOutput); });
  connect(source.PM_SourceVideo, &QAction::triggered, this, [this] { PM_OutputVideoClick(pmSource); });
  if (FView) connect(FView, &TImageView::Clicked, this, [this] { ImagePrevClick(); });
}

bool TSourcePreview::Suppressed() const { return FLinks.Guard && FLinks.Guard->Active(); }

bool TSourcePreview::HasVideo() const { return FSource.VideoStream >= 0; }

bool TSourcePreview::Busy() const { return FDecoder->Busy(); }

int64_t TSourcePreview::TrackTime(int position) const {
  return TrackPositionTime(position, FLinks.Source->TrackBarPlay->maximum(), FShown.SourceDuration);
}

QImage TSourcePreview::ShownImage() const { return FView ? FView->Picture() : QImage(); }

void TSourcePreview::ResetPreview() {
  FTrackTimer.stop();
  FDecoder->Close();
  if (FView) FView->ClearPicture();
  FSourceImage = QImage();
  FPreviewImage = QImage();
  FLinks.Source->PanelViewBk->hide();
  FSource = TPreviewSource();
  FShown = TShownPicture();
  FTrackRange = 0;
  FLastTrackPos = 0;
  FSourceWidth = 0;
  FSourceHeight = 0;
  FFirstPTS = UnsetPTS;
  emit SourceReset();
  EnablePreviewControls(false, false);
  FLinks.Source->LabelPTS->setText(FormatTime(0));
}

void TSourcePreview::Open(const QString& fileName) {
  ResetPreview();
  FDecoder->Open(fileName);
}

void TSourcePreview::EnablePreviewControls(bool enabled, bool frameButtons) {
  const TUpdateSuppression::TScope quiet(*FLinks.Guard);
  TSourcePanel& source = *FLinks.Source;
  FCanCut = enabled;
  source.TrackBarPlay->setEnabled(enabled);
  source.LabelPTS->setEnabled(enabled);
  for (QWidget* button : {static_cast<QWidget*>(source.BtnPrvKeyFrame),
                          static_cast<QWidget*>(source.BtnNextFrame),
                          static_cast<QWidget*>(source.BtnNextKeyFrame)})
    button->setEnabled(enabled && frameButtons);
  if (!enabled) {
    source.TrackBarPlay->setValue(0);
    source.LabelVideoSize->setText(Messages().MS_NotAvailable);
  }
  emit CutPossibleChanged(enabled);
}

void TSourcePreview::Opened(const TPreviewSource& found) {
  if (found.Kind != 1) {
    emit SourceOpened(found);
    return;
  }
  FSource = found;
  // Only a video that steps picture by picture is opened here.
  EnablePreviewControls(true, true);
  FShown.SourceDuration = found.Duration;
  FTrackRange = TrackRangeOf(true, found.Video.DurationUs, FShown.SourceDuration, found.Video.FrameRateNum,
                             found.Video.FrameRateDen);
  FSourceWidth = std::max(found.Video.Width, 0);
  FSourceHeight = std::max(found.Video.Height, 0);
  UpdateTrackRange();
  emit SourceOpened(found);
  FocusTrackBar();
}

void TSourcePreview::UpdateTrackRange() {
  QSlider* track = FLinks.Source->TrackBarPlay;
  const bool wasEnabled = track->isEnabled();
  // The program moves the bar: its own change must not decode anything.
  const TUpdateSuppression::TScope quiet(*FLinks.Guard);
  track->setEnabled(false);
  const double ratio = track->maximum() > 0 ? double(track->value()) / track->maximum() : 0.0;
  if (FTrackRange > 0) track->setMaximum(TrackMaximumOf(FTrackRange));
  track->setPageStep(TrackPageSizeOf(track->maximum()));
  track->setValue(int(std::lround(ratio * track->maximum())));
  FLastTrackPos = track->value();
  track->setEnabled(wasEnabled);
  FTrackTimer.stop();
}

void TSourcePreview::ShowPicture(const TPreviewPicture& picture) {
  FShown.PTS = picture.PTS;
  FShown.KeyFrame = picture.Key;
  if (FFirstPTS == UnsetPTS) FFirstPTS = FShown.PTS;
  TSourcePanel& source = *FLinks.Source;
  source.LabelPTS->setText(FormatTime(FShown.PTS));
  // While the user holds the handle it stays under the mouse; it goes to
  // the picture when released.
  if (!source.TrackBarPlay->isSliderDown()) MoveTrackToPicture();
  FSourceImage = picture.Image;
  if (!FSourceImage.isNull()) source.PanelViewBk->show();
  RefreshPreview();
  UpdateVideoSizeLabel();
  emit PictureShown();
}

void TSourcePreview::ShowBusy(bool busy) {
  // The window answers meanwhile; the picture and the bar say it is coming.
  for (QWidget* widget : {static_cast<QWidget*>(FLinks.Source->PanelViewBk),
                          static_cast<QWidget*>(FLinks.Source->TrackBarPlay)}) {
    if (busy)
      widget->setCursor(Qt::BusyCursor);
    else
      widget->unsetCursor();
  }
}

void TSourcePreview::Step(TPreviewStep step) {
  if (HasVideo()) FDecoder->Step(step);
}

void TSourcePreview::SeekTo(int64_t target, bool accurate, bool movingBack, bool showMessage) {
  if (HasVideo()) FDecoder->Seek(target, accurate, movingBack, showMessage);
}

void TSourcePreview::FindKeyFrame(int64_t start) {
  if (HasVideo()) FDecoder->FindKeyFrame(start);
}

void TSourcePreview::SeekFailed() {
  if (FLinks.Prompts)
    FLinks.Prompts->Message(FLinks.DialogParent, Messages().MS_InfoSeek, Messages().MS_Info,
                            QMessageBox::Information, QMessageBox::Ok);
}

void TSourcePreview::RefreshPreview() {
  if (!FLinks.Source->PanelViewBk->isVisibleTo(FLinks.Source)) return;
  if (!FView) return;
  QImage shown = FSourceImage;
  if (FPreviewMode == pmOutput && FLinks.Simulation && !FSourceImage.isNull()) {
    FPreviewImage = FLinks.Simulation->Render(FSourceImage);
    if (!FPreviewImage.isNull()) shown = FPreviewImage;
  }
  FView->SetPicture(shown);
  UpdateVideoSizeLabel();
}

void TSourcePreview::UpdateVideoSizeLabel() {
  if (!FView || FView->Picture().isNull()) return;
  FLinks.Source->LabelVideoSize->setText(
      QStringLiteral("%1x%2").arg(FView->BitmapWidth()).arg(FView->BitmapHeight()));
}

void TSourcePreview::FocusTrackBar() {
  QSlider* track = FLinks.Source->TrackBarPlay;
  if (track->isEnabled() && track->isVisibleTo(track->window()) &&
      track->focusPolicy() != Qt::NoFocus)
    track->setFocus();
}

void TSourcePreview::MoveTrackToPicture() {
  if (FShown.SourceDuration <= 0) return;
  QSlider* track = FLinks.Source->TrackBarPlay;
  {
    TFlagScope syncing(FTrackSyncing, true);
    track->setValue(TrackPositionOf(FShown.PTS, track->maximum(), FShown.SourceDuration));
  }
  // The bar now stands for this picture (a seek shows the nearest key frame,
  // not the time dropped on): a later one-step move is taken from here, and
  // the clip marks set from here are drawn where the picture is.
  FLastTrackPos = track->value();
  FTrackTimer.stop();
}

void TSourcePreview::TrackBarPlayReleased() {
  FlushTrackChange();
  // A seek still running moves the handle when its picture comes.
  if (HasVideo() && !FSourceImage.isNull() && !Busy()) MoveTrackToPicture();
}

void TSourcePreview::ScheduleTrackChange() {
  if (Suppressed() || FTrackSyncing) return;
  if (!FTrackTimer.isActive()) FTrackTimer.start();
}

void TSourcePreview::FlushTrackChange() {
  if (!FTrackTimer.isActive()) return;
  FTrackTimer.stop();
  TrackBarPlayChange();
}

void TSourcePreview::TrackBarPlayChange() {
  FTrackTimer.stop();
  if (Suppressed()) return;
  QSlider* track = FLinks.Source->TrackBarPlay;
  const int position = track->value();
  if (!HasVideo()) {
    FShown.PTS = TrackTime(position);
    FLinks.Source->LabelPTS->setText(FormatTime(FShown.PTS));
    return;
  }
  if (FTrackSyncing || !track->isEnabled() || position == FLastTrackPos) return;
  const int64_t target = TrackTime(position);
  const int from = FLastTrackPos;
  // A picture shown moves the handle (and this) to where it belongs.
  FLastTrackPos = position;
  if (position == from + 1)
    FDecoder->Step(TPreviewStep::NextFrame);
  else if (position == from - 1)
    FDecoder->Step(TPreviewStep::PreviousFrame);
  else
    FDecoder->Seek(target, FSource.LastFramePTS < target, position < from, false);
}

bool TSourcePreview::TrackBarPlayKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  TSourcePanel& source = *FLinks.Source;
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  if (key == Qt::Key_Right && source.BtnNextKeyFrame->isEnabled()) {
    (shift ? source.BtnNextFrame : source.BtnNextKeyFrame)->click();
    return true;
  }
  if (key == Qt::Key_Left && source.BtnPrvKeyFrame->isEnabled()) {
    if (!shift) source.BtnPrvKeyFrame->click();
    return true;
  }
  return false;
}

bool TSourcePreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FLinks.Source->TrackBarPlay && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (TrackBarPlayKeyDown(key->key(), key->modifiers())) return true;
  }
  return QObject::eventFilter(watched, event);
}

void TSourcePreview::BtnPrvKeyFrameClick() {
  Step(TPreviewStep::PreviousKeyFrame);
  FocusTrackBar();
}

void TSourcePreview::BtnNextFrameClick() {
  Step(TPreviewStep::NextFrame);
  FocusTrackBar();
}

void TSourcePreview::BtnNextKeyFrameClick() {
  Step(TPreviewStep::NextKeyFrame);
  FocusTrackBar();
}

void TSourcePreview::BtnPreviewClick() {
  QPushButton* button = FLinks.Source->BtnPreview;
  FLinks.Source->PopupMenuPreview->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TSourcePreview::PM_OutputVideoClick(int tag) {
  if (tag != FPreviewMode) {
    QAction* item =
        tag == pmOutput ? FLinks.Source->PM_OutputVideo : FLinks.Source->PM_SourceVideo;
    QString caption = item->text();
    caption.remove(QLatin1Char('&'));
    FLinks.Source->BtnPreview->setText(Messages().MS_Preview + QStringLiteral(" - ") + caption);
    FPreviewMode = tag;
    FLinks.Source->BtnPreview->setProperty("tag", tag);
    RefreshPreview();
  }
  FocusTrackBar();
}

void TSourcePreview::ImagePrevClick() { FocusTrackBar(); }

}  // namespace vc
