#include "preview/preview_decoder_worker.h"

#include <algorithm>
#include <exception>

#include "batch/source_probe.h"
#include "core/bitmap_image.h"
#include "core/hdr_rules.h"
#include "core/pixel_shape.h"
#include "engine/decoder.h"
#include "core/regular_file.h"
#include "tasks/source_probe_worker.h"

namespace vc {

TPreviewDecoderWorker::TPreviewDecoderWorker() : FDecoder(std::make_unique<engine::TFFDecoder>()) {
  // The window's times (the picture's, the clip's) count from the file's
  // start, as the converter's -ss does, whenever the video starts.
  FDecoder->SetTimesFromFileStart(true);
  // Its events must never wait for the window's thread, which may be
  // waiting for this one as it closes.
  FDecoder->SetTriggerEventInMainThread(false);
}

TPreviewDecoderWorker::~TPreviewDecoderWorker() = default;

void TPreviewDecoderWorker::Queue(const TPreviewRequest& request) {
  const std::lock_guard<std::mutex> lock(FLock);
  if (request.Supersedes()) {
    // An open or close makes everything before it pointless; a seek what
    // was to move the picture of the same source.
    std::erase_if(FWaiting, [&request](const TPreviewRequest& waiting) {
      return request.Kind != TPreviewRequest::rkSeek || waiting.Kind == TPreviewRequest::rkSeek ||
             waiting.Kind == TPreviewRequest::rkStep;
    });
  }
  FWaiting.push_back(request);
}

void TPreviewDecoderWorker::DropWaiting() {
  const std::lock_guard<std::mutex> lock(FLock);
  FWaiting.clear();
}

std::optional<TPreviewRequest> TPreviewDecoderWorker::Take() {
  const std::lock_guard<std::mutex> lock(FLock);
  if (FWaiting.empty()) return std::nullopt;
  TPreviewRequest request = FWaiting.front();
  FWaiting.pop_front();
  return request;
}

TPreviewResult TPreviewDecoderWorker::Run(const TPreviewRequest& request) {
  TPreviewResult result;
  result.Id = request.Id;
  try {
    switch (request.Kind) {
      case TPreviewRequest::rkOpen:
        result = OpenSource(request);
        break;
      case TPreviewRequest::rkClose:
        FSourceId = request.Id;
        CloseSource();
        break;
      case TPreviewRequest::rkStep:
        if (StepTo(request.Step)) TakePicture(result);
        break;
      case TPreviewRequest::rkSeek: {
        const bool found = SeekTo(request.Target, request.Accurate, request.MovingBack);
        result.SeekFailed = !found && request.ShowMessage;
        // A seek that found no picture at all keeps the one shown.
        if (FDecoder->PictureReady()) TakePicture(result);
        break;
      }
      case TPreviewRequest::rkSubtitles:
        BurnSubtitles(request.Subtitles, result);
        break;
      case TPreviewRequest::rkFindKeyFrame:
        result.KeyFrameSearched = true;
        result.SearchStart = request.Target;
        result.KeyFrame = KeyFrameBefore(request.Target);
        break;
    }
  } catch (const std::exception&) {
    // The libraries are not loaded: nothing can be shown.
    FDecoder->CloseFile();
  }
  result.Id = request.Id;
  result.SourceId = FSourceId;
  return result;
}

TPreviewResult TPreviewDecoderWorker::OpenSource(const TPreviewRequest& request) {
  FSourceId = request.Id;
  CloseSource();
  TPreviewResult result;
  result.Opened = true;
  TPreviewSource& source = result.Source;
  // Checked again here: the name may have changed since it was probed, and
  // a FIFO would block the open for good.
  if (!IsRegularFile(request.FileName)) return result;
  engine::TFFDecoder& decoder = *FDecoder;
  if (!decoder.OpenFile(request.FileName.toStdString())) {
    decoder.CloseFile();
    return result;
  }
  source.FormatName = QString::fromStdString(decoder.GetFormatName());
  source.Kind = SourceKindOf(HasMovingPictures(decoder), decoder.AudioStreamCount() > 0,
                             IsPictureFormat(source.FormatName), source.FormatName);
  if (source.Kind != TProbedSource::skVideo) {
    // Only a video is shown; the rest needs no open file.
    decoder.CloseFile();
    return result;
  }
  source.VideoStream = decoder.FirstVideoStream();
  source.AudioStream = decoder.FirstAudioStream();
  source.Duration = std::max<int64_t>(decoder.GetFileInfo().Duration, 0);
  source.Video = decoder.GetVideoInfo(source.VideoStream);
  // An HDR source is shown tone-mapped, as an 8-bit output will show it;
  // narrow or wide pixels are shown squared, at the picture's shape.
  QString filter = SourcePictureFilter(source.Video.ColorTransfer);
  const QString square = SquarePixelsFilter(source.Video.SampleAspectNum, source.Video.SampleAspectDen);
  if (!square.isEmpty()) filter = filter.isEmpty() ? square : filter + QLatin1Char(',') + square;
  FSourceFilter = filter;
  ApplyFilter();
  // The time of the last picture: a seek to the end lands on the last key
  // frame, and decoding on finds the picture there.
  if (decoder.Seek(0, source.Duration) && decoder.Decode(-1)) source.LastFramePTS = decoder.FramePTS();
  decoder.Seek(engine::sfBackward, 0);
  if (decoder.Decode(-1)) {
    FFirstPTS = decoder.FramePTS();
    TakePicture(result);
  }
  return result;
}

void TPreviewDecoderWorker::CloseSource() {
  FDecoder->CloseFile();
  FSourceFilter.clear();
  FSubtitles.clear();
  FDecoder->SetVideoFilter(std::string());
  FFirstPTS = UnsetTime;
}

bool TPreviewDecoderWorker::StepTo(TPreviewStep step) {
  engine::TFFDecoder& decoder = *FDecoder;
  switch (step) {
    case TPreviewStep::NextFrame: return decoder.Decode(-1);
    case TPreviewStep::PreviousFrame: return decoder.DecodePreviousFrame(-1);
    case TPreviewStep::NextKeyFrame: return decoder.DecodeNextKeyFrame(-1);
    case TPreviewStep::PreviousKeyFrame: return ToPreviousKeyFrame();
  }
  return false;
}

bool TPreviewDecoderWorker::ToPreviousKeyFrame() {
  engine::TFFDecoder& decoder = *FDecoder;
  const int64_t p = decoder.FramePTS();
  if (!decoder.PictureReady() || p <= 0 || p == engine::DecoderNoTime) return false;
  if (decoder.Seek(engine::sfBackward, p)) {
    if (!decoder.Decode(-1)) return false;
    if (decoder.FramePTS() < p) return true;
    // The picture shown was itself a key frame: look a second earlier.
    if (!decoder.Seek(engine::sfBackward, decoder.FramePTS() - 1000000) || !decoder.Decode(-1))
      return false;
    if (decoder.FramePTS() < p) return true;
  }
  return decoder.SeekPreviousKeyFrame(-1);
}

void TPreviewDecoderWorker::ApplyFilter() {
  QString chain = FSubtitles;
  if (!FSourceFilter.isEmpty()) chain = chain.isEmpty() ? FSourceFilter : chain + QLatin1Char(',') + FSourceFilter;
  FDecoder->SetVideoFilter(chain.toStdString());
}

void TPreviewDecoderWorker::BurnSubtitles(const QString& filter, TPreviewResult& result) {
  if (filter == FSubtitles) return;
  FSubtitles = filter;
  ApplyFilter();
  // The chain applies to pictures decoded from now on: the one shown is
  // decoded again.
  if (FDecoder->PictureReady() && SeekTo(FDecoder->FramePTS(), true, false)) TakePicture(result);
}

bool TPreviewDecoderWorker::SeekTo(int64_t target, bool accurate, bool movingBack) {
  engine::TFFDecoder& decoder = *FDecoder;
  if (!accurate) {
    const engine::TSeekFlags back[] = {engine::sfBackward, 0, engine::sfAny};
    const engine::TSeekFlags ahead[] = {0, engine::sfBackward, engine::sfAny};
    for (const engine::TSeekFlags flags : movingBack ? back : ahead)
      if (decoder.Seek(flags, target)) return decoder.Decode(-1);
    return false;
  }
  // Before the first picture (a video that starts late) the first one is
  // the picture wanted.
  if (FFirstPTS != UnsetTime && target < FFirstPTS) target = FFirstPTS;
  bool result = false;
  for (const engine::TSeekFlags flags : {engine::TSeekFlags(0), engine::TSeekFlags(engine::sfBackward),
                                         engine::TSeekFlags(engine::sfAny)}) {
    result = decoder.Seek(flags, target) && decoder.Decode(-1) && decoder.FramePTS() <= target;
    if (result) break;
  }
  while (result && decoder.FramePTS() < target) result = decoder.Decode(-1);
  return result;
}

int64_t TPreviewDecoderWorker::KeyFrameBefore(int64_t start) {
  engine::TFFDecoder& decoder = *FDecoder;
  if (!decoder.PictureReady() || decoder.KeyFrame() || !decoder.Seek(engine::sfBackward, start))
    return start;
  const int64_t found = decoder.Decode(-1) ? std::min(decoder.FramePTS(), start) : start;
  // Back onto the start picture, so steps go on from the one shown.
  SeekTo(start, true, false);
  return found;
}

void TPreviewDecoderWorker::TakePicture(TPreviewResult& result) {
  auto bitmap = std::make_unique<engine::TBitmap>();
  if (!FDecoder->CopyToBitmap(*bitmap)) return;
  const QImage over = BitmapImage(*bitmap);
  if (over.isNull()) return;
  // The image owns the bitmap: its pixels cross to the window's thread
  // without a copy and go with the last image over them.
  engine::TBitmap* owned = bitmap.release();
  result.Picture.Image = QImage(
      owned->Bits(), owned->Width(), owned->Height(), owned->BytesPerLine(), over.format(),
      [](void* pixels) { delete static_cast<engine::TBitmap*>(pixels); }, owned);
  result.Picture.PTS = FDecoder->FramePTS();
  result.Picture.Key = FDecoder->KeyFrame();
  result.HasPicture = true;
}

}  // namespace vc
