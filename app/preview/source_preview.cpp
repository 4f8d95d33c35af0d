#include "preview/source_preview.h"

#include <algorithm>
#include <cmath>

#include "core/message_texts.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "preview/output_simulation.h"
#include "preview/preview_decoder.h"
#include "tasks/source_view.h"
#include "widgets/window_prompts.h"

namespace vc {

TSourcePreview::TSourcePreview(TLinks links, QObject* parent)
    : QObject(parent), FLinks(std::move(links)), FDecoder(new TPreviewDecoder(this)) {
  FTrackTimer.setSingleShot(true);
  FTrackTimer.setInterval(0);
  connect(&FTrackTimer, &QTimer::timeout, this, [this] { TrackBarPlayChange(); });
  connect(FDecoder, &TPreviewDecoder::Opened, this, &TSourcePreview::Opened);
  connect(FDecoder, &TPreviewDecoder::Picture, this, &TSourcePreview::ShowPicture);
  connect(FDecoder, &TPreviewDecoder::SeekFailed, this, &TSourcePreview::SeekFailed);
  connect(FDecoder, &TPreviewDecoder::KeyFrameFound, this, &TSourcePreview::KeyFrameFound);
  connect(FDecoder, &TPreviewDecoder::BusyChanged, this, &TSourcePreview::ShowBusy);
}

TSourcePreview::~TSourcePreview() {
  // The view must not keep painting a picture of a source that is gone.
  FLinks.Source->ClearPicture();
}

bool TSourcePreview::HasVideo() const { return FSource.VideoStream >= 0; }

bool TSourcePreview::Busy() const { return FDecoder->Busy(); }

int64_t TSourcePreview::TrackTime(int position) const {
  return TrackPositionTime(position, FLinks.Source->TrackMaximum(), FShown.SourceDuration);
}

QImage TSourcePreview::ShownImage() const { return FLinks.Source->Picture(); }

void TSourcePreview::ResetPreview() {
  FTrackTimer.stop();
  FDecoder->Close();
  FLinks.Source->ClearPicture();
  FSourceImage = QImage();
  FPreviewImage = QImage();
  FPictureArea = false;
  FLinks.Source->ShowPictureArea(false);
  FSource = TPreviewSource();
  FShown = TShownPicture();
  FTrackRange = 0;
  FLastTrackPos = 0;
  FSourceWidth = 0;
  FSourceHeight = 0;
  FFirstPTS = UnsetPTS;
  FBurned.clear();
  FBurnedSent.clear();  // the decoder's source went, and its subtitles with it
  emit SourceReset();
  EnablePreviewControls(false, false);
  FLinks.Source->ShowTime(FormatTime(0));
}

void TSourcePreview::Open(const QString& fileName) {
  ResetPreview();
  FDecoder->Open(fileName);
}

void TSourcePreview::EnablePreviewControls(bool enabled, bool frameButtons) {
  FCanCut = enabled;
  FLinks.Source->SetPreviewEnabled(enabled, frameButtons);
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
  // The program moves the bar (no TrackMoved): nothing is decoded for it.
  ISourceView& source = *FLinks.Source;
  const int oldMaximum = source.TrackMaximum();
  const double ratio = oldMaximum > 0 ? double(source.TrackPosition()) / oldMaximum : 0.0;
  const int maximum = FTrackRange > 0 ? TrackMaximumOf(FTrackRange) : oldMaximum;
  source.ShowTrack(maximum, int(std::lround(ratio * maximum)));
  source.SetTrackPageStep(TrackPageSizeOf(maximum));
  FLastTrackPos = source.TrackPosition();
  FTrackTimer.stop();
}

void TSourcePreview::ShowPicture(const TPreviewPicture& picture) {
  FShown.PTS = picture.PTS;
  FShown.KeyFrame = picture.Key;
  if (FFirstPTS == UnsetPTS) FFirstPTS = FShown.PTS;
  ISourceView& source = *FLinks.Source;
  source.ShowTime(FormatTime(FShown.PTS));
  // While the user holds the handle it stays under the mouse; it goes to
  // the picture when released.
  if (!source.TrackHeld()) MoveTrackToPicture();
  FSourceImage = picture.Image;
  if (!FSourceImage.isNull()) {
    FPictureArea = true;
    source.ShowPictureArea(true);
  }
  RefreshPreview();
  UpdateVideoSizeLabel();
  emit PictureShown();
}

void TSourcePreview::ShowBusy(bool busy) {
  // The window answers meanwhile; the picture and the bar say it is coming.
  FLinks.Source->SetBusy(busy);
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
    FLinks.Prompts->Message(Messages().MS_InfoSeek, Messages().MS_Info,
                            QMessageBox::Information, QMessageBox::Ok);
}

void TSourcePreview::RefreshPreview() {
  if (!FPictureArea) return;
  QImage shown = FSourceImage;
  if (FPreviewMode == pmOutput && FLinks.Simulation && !FSourceImage.isNull()) {
    FPreviewImage = FLinks.Simulation->Render(FSourceImage);
    if (!FPreviewImage.isNull()) shown = FPreviewImage;
  }
  FLinks.Source->ShowPicture(shown);
  UpdateVideoSizeLabel();
}

void TSourcePreview::UpdateVideoSizeLabel() {
  const QImage& picture = FLinks.Source->Picture();
  if (picture.isNull()) return;
  FLinks.Source->ShowVideoSize(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
}

void TSourcePreview::FocusTrackBar() { FLinks.Source->FocusTrack(); }

void TSourcePreview::MoveTrackToPicture() {
  if (FShown.SourceDuration <= 0) return;
  ISourceView& source = *FLinks.Source;
  source.ShowTrackPosition(TrackPositionOf(FShown.PTS, source.TrackMaximum(), FShown.SourceDuration));
  // The bar now stands for this picture (a seek shows the nearest key frame,
  // not the time dropped on): a later one-step move is taken from here, and
  // the clip marks set from here are drawn where the picture is.
  FLastTrackPos = source.TrackPosition();
  FTrackTimer.stop();
}

void TSourcePreview::TrackBarPlayReleased() {
  FlushTrackChange();
  // A seek still running moves the handle when its picture comes.
  if (HasVideo() && !FSourceImage.isNull() && !Busy()) MoveTrackToPicture();
}

void TSourcePreview::ScheduleTrackChange() {
  if (!FTrackTimer.isActive()) FTrackTimer.start();
}

void TSourcePreview::FlushTrackChange() {
  if (!FTrackTimer.isActive()) return;
  FTrackTimer.stop();
  TrackBarPlayChange();
}

void TSourcePreview::TrackBarPlayChange() {
  FTrackTimer.stop();
  const int position = FLinks.Source->TrackPosition();
  if (!HasVideo()) {
    FShown.PTS = TrackTime(position);
    FLinks.Source->ShowTime(FormatTime(FShown.PTS));
    return;
  }
  // The bar is closed while no source steps picture by picture.
  if (!FCanCut || position == FLastTrackPos) return;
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

void TSourcePreview::PM_OutputVideoClick(int tag) {
  if (tag != FPreviewMode) {
    FLinks.Source->ShowPreviewMode(tag);
    FPreviewMode = tag;
    SendBurnedSubtitles();
    RefreshPreview();
  }
  FocusTrackBar();
}

void TSourcePreview::SetBurnedSubtitles(const QString& filter) {
  FBurned = filter;
  SendBurnedSubtitles();
}

void TSourcePreview::SendBurnedSubtitles() {
  // The source preview shows the source as it is.
  const QString wanted = FPreviewMode == pmOutput && HasVideo() ? FBurned : QString();
  if (wanted == FBurnedSent) return;
  FBurnedSent = wanted;
  FDecoder->BurnSubtitles(wanted);
}

void TSourcePreview::ImagePrevClick() { FocusTrackBar(); }

}  // namespace vc
