#include "preview/source_preview.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "core/bitmap_image.h"
#include "core/hdr_rules.h"
#include "core/message_texts.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "engine/decoder.h"
#include "preview/busy_cursor.h"
#include "preview/image_view.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "window/user_prompts.h"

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

bool IsStillPictureFormat(const QString& format) {
  return format == QLatin1String("image2") || format.endsWith(QLatin1String("_pipe"));
}

}  // namespace

TSourcePreview::TSourcePreview(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)) {
  FView = qobject_cast<TImageView*>(FLinks.Source->ImagePrev);
  // The window's times (the picture's, the clip's) count from the file's
  // start, as the converter's -ss does, whenever the video starts.
  FLinks.Decoder->SetTimesFromFileStart(true);
  FTrackTimer.setSingleShot(true);
  FTrackTimer.setInterval(0);
  connect(&FTrackTimer, &QTimer::timeout, this, [this] { TrackBarPlayChange(); });
  FLinks.Source->BtnPreview->setProperty("tag", FPreviewMode);
  WireControls();
}

TSourcePreview::~TSourcePreview() {
  // The view must not paint over a bitmap that is about to go.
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

bool TSourcePreview::Suppressed() const {
  return FLinks.SuppressUpdates && FLinks.SuppressUpdates();
}

bool TSourcePreview::IsMp3() const { return FFormatName == QLatin1String("mp3"); }

bool TSourcePreview::HasVideo() const { return FVideoStreamIndex >= 0; }

int64_t TSourcePreview::TrackTime(int position) const {
  return TrackPositionTime(position, FLinks.Source->TrackBarPlay->maximum(), FSourceDuration);
}

QImage TSourcePreview::ShownImage() const { return FView ? FView->Picture() : QImage(); }

void TSourcePreview::ResetPreview() {
  FTrackTimer.stop();
  FLinks.Decoder->CloseFile();
  FLinks.Decoder->SetVideoFilter(std::string());
  if (FView) FView->ClearPicture();
  FSourceImage = QImage();
  FPreviewImage = QImage();
  FSourceFrame.SetSize(0, 0);
  FLinks.Source->PanelViewBk->hide();
  FFormatName.clear();
  FSourceDuration = 0;
  FTrackRange = 0;
  FCurrentPTS = 0;
  FLastTrackPos = 0;
  FSourceWidth = 0;
  FSourceHeight = 0;
  FVideoStreamIndex = -1;
  FAudioStreamIndex = -1;
  FLastFramePTS = -1;
  FFirstPTS = UnsetPTS;
  if (FLinks.ResetClip) FLinks.ResetClip();
  EnablePreviewControls(false, false);
  FLinks.Source->LabelPTS->setText(FormatTime(0));
}

void TSourcePreview::EnablePreviewControls(bool enabled, bool frameButtons) {
  const bool wasSuppressed = Suppressed();
  if (FLinks.SetSuppressUpdates) FLinks.SetSuppressUpdates(true);
  TSourcePanel& source = *FLinks.Source;
  TOutputPanel* output = FLinks.Output;
  FCanCut = enabled;
  source.TrackBarPlay->setEnabled(enabled);
  source.LabelPTS->setEnabled(enabled);
  if (output) output->CheckBoxCut->setEnabled(enabled);
  for (QWidget* button : {static_cast<QWidget*>(source.BtnPrvKeyFrame),
                          static_cast<QWidget*>(source.BtnNextFrame),
                          static_cast<QWidget*>(source.BtnNextKeyFrame)})
    button->setEnabled(enabled && frameButtons);
  if (!enabled) {
    source.TrackBarPlay->setValue(0);
    if (FLinks.ClearTrackSelection) FLinks.ClearTrackSelection();
    source.LabelVideoSize->setText(Messages().MS_NotAvailable);
    if (output) {
      output->LabelStart->setText(Messages().MS_NotAvailable);
      output->LabelEnd->setText(Messages().MS_NotAvailable);
    }
    if (FLinks.LabelFile) {
      FLinks.LabelFile->setText(Messages().MS_Ready);
      FLinks.LabelFile->setProperty("tag", 0);
    }
  }
  if (output) {
    const bool cut = enabled && output->CheckBoxCut->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(output->BtnSetStart), static_cast<QWidget*>(output->BtnSetEnd),
          static_cast<QWidget*>(output->BtnGotoStart), static_cast<QWidget*>(output->BtnGotoEnd),
          static_cast<QWidget*>(output->LabelStart), static_cast<QWidget*>(output->LabelEnd)})
      control->setEnabled(cut);
  }
  if (FLinks.SetSuppressUpdates) FLinks.SetSuppressUpdates(wasSuppressed);
}

void TSourcePreview::LoadSourceInfo() {
  engine::TFFDecoder& decoder = *FLinks.Decoder;
  FFormatName = QString::fromStdString(decoder.GetFormatName());
  FVideoStreamIndex = decoder.FirstVideoStream();
  FAudioStreamIndex = decoder.FirstAudioStream();
  const bool video = decoder.VideoStreamCount() > 0 && FVideoStreamIndex >= 0;
  if (!video) FVideoStreamIndex = -1;
  const bool stepping = !IsStillPictureFormat(FFormatName) && video && !IsMp3();
  EnablePreviewControls(stepping, stepping);
  const int64_t duration = decoder.GetFileInfo().Duration;
  FSourceDuration = duration > 0 ? duration : 0;

  engine::TVideoStreamInfo info;
  if (video) info = decoder.GetVideoInfo(FVideoStreamIndex);
  FTrackRange = TrackRangeOf(!IsMp3() && video, info.DurationUs, FSourceDuration,
                             info.FrameRateNum, info.FrameRateDen);
  FSourceWidth = video ? std::max(info.Width, 0) : 0;
  FSourceHeight = video ? std::max(info.Height, 0) : 0;
  // An HDR source is shown tone-mapped, as an 8-bit output will show it.
  decoder.SetVideoFilter(video ? SourcePictureFilter(info.ColorTransfer).toStdString() : std::string());

  if (video) {
    TBusyCursor busy;
    // The time of the last picture: a seek to the end lands on the last key
    // frame, and decoding on finds the picture there.
    if (decoder.Seek(0, FSourceDuration) && decoder.Decode(-1)) {
      FLastFramePTS = decoder.FramePTS();
      decoder.Seek(engine::sfBackward, 0);
    } else {
      FLastFramePTS = -1;
      decoder.Seek(engine::sfBackward, 0);
    }
    ShowNextFrame();
  }
  UpdateTrackRange();
}

void TSourcePreview::UpdateTrackRange() {
  QSlider* track = FLinks.Source->TrackBarPlay;
  const bool wasEnabled = track->isEnabled();
  const bool wasSuppressed = Suppressed();
  // The program moves the bar: its own change must not decode anything.
  if (FLinks.SetSuppressUpdates) FLinks.SetSuppressUpdates(true);
  track->setEnabled(false);
  const double ratio = track->maximum() > 0 ? double(track->value()) / track->maximum() : 0.0;
  if (FTrackRange > 0) track->setMaximum(TrackMaximumOf(FTrackRange));
  track->setPageStep(TrackPageSizeOf(track->maximum()));
  track->setValue(int(std::lround(ratio * track->maximum())));
  FLastTrackPos = track->value();
  track->setEnabled(wasEnabled);
  if (FLinks.SetSuppressUpdates) FLinks.SetSuppressUpdates(wasSuppressed);
  FTrackTimer.stop();
}

void TSourcePreview::ShowDecodedFrame() {
  engine::TFFDecoder& decoder = *FLinks.Decoder;
  if (!IsMp3()) {
    FCurrentPTS = decoder.FramePTS();
    if (FFirstPTS == UnsetPTS) FFirstPTS = FCurrentPTS;
  } else {
    FCurrentPTS = 0;
  }
  TSourcePanel& source = *FLinks.Source;
  source.LabelPTS->setText(FormatTime(FCurrentPTS));
  // While the user holds the handle it stays under the mouse; it goes to
  // the picture when released.
  if (!source.TrackBarPlay->isSliderDown()) MoveTrackToPicture();
  // The view must never paint over memory the copy may have moved.
  if (FView) FView->ClearPicture();
  const bool copied = decoder.CopyToBitmap(FSourceFrame);
  FSourceImage = BitmapImage(FSourceFrame);
  if (copied && !FSourceImage.isNull()) source.PanelViewBk->show();
  RefreshPreview();
  UpdateVideoSizeLabel();
  emit PictureShown();
}

bool TSourcePreview::ShowNextFrame() {
  if (!FLinks.Decoder->Decode(-1)) return false;
  ShowDecodedFrame();
  return true;
}

bool TSourcePreview::ShowNextKeyFrame() {
  if (!FLinks.Decoder->DecodeNextKeyFrame(-1)) return false;
  ShowDecodedFrame();
  return true;
}

bool TSourcePreview::ShowPreviousKeyFrame() {
  engine::TFFDecoder& decoder = *FLinks.Decoder;
  const int64_t p = decoder.FramePTS();
  if (!decoder.PictureReady() || p <= 0 || p == engine::DecoderNoTime) return false;
  TBusyCursor busy;
  if (decoder.Seek(engine::sfBackward, p)) {
    if (!decoder.Decode(-1)) return false;
    if (decoder.FramePTS() < p) {
      ShowDecodedFrame();
      return true;
    }
    // The picture shown was itself a key frame: look a second earlier.
    if (!decoder.Seek(engine::sfBackward, decoder.FramePTS() - 1000000) || !decoder.Decode(-1))
      return false;
    if (decoder.FramePTS() < p) {
      ShowDecodedFrame();
      return true;
    }
  }
  if (!decoder.SeekPreviousKeyFrame(-1)) return false;
  ShowDecodedFrame();
  return true;
}

bool TSourcePreview::SeekToTime(bool accurate, bool showMessage, bool movingBack,
                                int64_t target) {
  engine::TFFDecoder& decoder = *FLinks.Decoder;
  TBusyCursor busy;
  bool result = false;
  if (!accurate) {
    const engine::TSeekFlags back[] = {engine::sfBackward, 0, engine::sfAny};
    const engine::TSeekFlags ahead[] = {0, engine::sfBackward, engine::sfAny};
    for (const engine::TSeekFlags flags : movingBack ? back : ahead)
      if ((result = decoder.Seek(flags, target))) break;
    if (result) result = decoder.Decode(-1);
  } else {
    // Before the first picture (a video that starts late) the first one is
    // the picture wanted.
    if (FFirstPTS != UnsetPTS && target < FFirstPTS) target = FFirstPTS;
    for (const engine::TSeekFlags flags : {engine::TSeekFlags(0), engine::TSeekFlags(engine::sfBackward),
                                           engine::TSeekFlags(engine::sfAny)}) {
      result = decoder.Seek(flags, target) && decoder.Decode(-1) && decoder.FramePTS() <= target;
      if (result) break;
    }
    if (result && decoder.FramePTS() != target) {
      while (decoder.FramePTS() < target) {
        if (!decoder.Decode(-1)) {
          result = false;
          break;
        }
      }
    }
  }
  if (!result && showMessage && FLinks.Prompts)
    FLinks.Prompts->Message(FLinks.DialogParent, Messages().MS_InfoSeek, Messages().MS_Info,
                            QMessageBox::Information, QMessageBox::Ok);
  return result;
}

void TSourcePreview::RefreshPreview() {
  if (!FLinks.Source->PanelViewBk->isVisibleTo(FLinks.Source)) return;
  if (!FView) return;
  QImage shown = FSourceImage;
  if (FPreviewMode == pmOutput && FLinks.RenderOutput && !FSourceImage.isNull()) {
    FPreviewImage = FLinks.RenderOutput(FSourceImage);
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
  if (FSourceDuration <= 0) return;
  QSlider* track = FLinks.Source->TrackBarPlay;
  {
    TFlagScope syncing(FTrackSyncing, true);
    track->setValue(TrackPositionOf(FCurrentPTS, track->maximum(), FSourceDuration));
  }
  // The bar now stands for this picture (a seek shows the nearest key frame,
  // not the time dropped on): a later one-step move is taken from here, and
  // the clip marks set from here are drawn where the picture is.
  FLastTrackPos = track->value();
  FTrackTimer.stop();
}

void TSourcePreview::TrackBarPlayReleased() {
  FlushTrackChange();
  if (HasVideo() && !IsMp3() && FLinks.Decoder->PictureReady()) MoveTrackToPicture();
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
  if (!HasVideo() || IsMp3()) {
    FCurrentPTS = TrackTime(position);
    FLinks.Source->LabelPTS->setText(FormatTime(FCurrentPTS));
    return;
  }
  if (FTrackSyncing || !track->isEnabled() || position == FLastTrackPos) return;
  {
    TFlagScope syncing(FTrackSyncing, true);
    const int64_t target = TrackTime(position);
    const int from = FLastTrackPos;
    // A picture shown moves the handle (and this) to where it belongs.
    FLastTrackPos = position;
    engine::TFFDecoder& decoder = *FLinks.Decoder;
    if (position == from + 1) {
      if (decoder.Decode(-1)) ShowDecodedFrame();
    } else if (position == from - 1) {
      if (decoder.DecodePreviousFrame(-1)) ShowDecodedFrame();
    } else {
      SeekToTime(FLastFramePTS < target, false, position < from, target);
      // A seek that found no picture at all keeps the one shown.
      if (decoder.PictureReady()) ShowDecodedFrame();
    }
  }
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
  ShowPreviousKeyFrame();
  FocusTrackBar();
}

void TSourcePreview::BtnNextFrameClick() {
  ShowNextFrame();
  FocusTrackBar();
}

void TSourcePreview::BtnNextKeyFrameClick() {
  ShowNextKeyFrame();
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
