// The picture side of the live preview: which pictures go to the bitmap
// receiver or the preview window, and how often.
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "preview/previewer.h"

namespace engine {

void TCustomFFmpeg::SetPreviewFlags(int flags) {
  std::shared_ptr<TPreviewer> dropped;
  {
    std::lock_guard<std::mutex> guard(PreviewLock);
    if (flags != FPreviewFlags) PreviewFlagsChanged = true;
    FPreviewFlags = flags;
    if (!(flags & PreviewWindowFlag)) dropped = std::move(Previewer);
  }
  // Outside the lock: freeing waits for the main thread.
  if (dropped) dropped->Discard();
}

int TCustomFFmpeg::PreviewFlags() const {
  std::lock_guard<std::mutex> guard(PreviewLock);
  return FPreviewFlags;
}

void TCustomFFmpeg::PreviewPicture(const AVFrame* picture, const AVCodecContext* enc, bool converted, int64_t pts,
                                   int frameNumber) {
  int flags;
  bool flagsChanged;
  std::shared_ptr<TPreviewer> previewer;
  {
    std::lock_guard<std::mutex> guard(PreviewLock);
    flags = FPreviewFlags;
    flagsChanged = PreviewFlagsChanged;
    PreviewFlagsChanged = false;
  }
  // With both kinds wanted, only the receiver gets pictures.
  const bool toReceiver = (flags & PreviewBitmapFlag) && PreviewBitmapReceiver;
  const bool toWindow = !toReceiver && (flags & PreviewWindowFlag);
  if (!toReceiver && !toWindow) return;

  const int64_t now = PreviewClock ? PreviewClock() : ff::av_gettime_relative();
  if (now - LastPreviewTime <= PreviewInterval) return;
  LastPreviewTime = now;

  // The lock is not held from here on: the receiver and the window run on the
  // main thread, whose handlers may change the flags meanwhile.
  int switchOff = 0;
  const bool reuse = converted && !flagsChanged && OutputConverter.LastPlanes();
  if (!reuse && !OutputConverter.FrameToBitmap(picture->data, picture->linesize, enc->height, enc->width,
                                               enc->pix_fmt, true)) {
    FFLogger().Log(this, llError, OutputConverter.LastError());
    switchOff = toReceiver ? PreviewBitmapFlag : PreviewWindowFlag;
  } else if (toReceiver) {
    PreviewBitmapReceiver(this, &OutputConverter.Bitmap(), frameNumber, pts);
  } else {
    {
      std::lock_guard<std::mutex> guard(PreviewLock);
      if (!(FPreviewFlags & PreviewWindowFlag)) return;  // switched off meanwhile
      if (!Previewer) Previewer = std::make_shared<TPreviewer>(this);
      previewer = Previewer;
    }
    if (!previewer->ShowFrame(OutputConverter.Bitmap(), frameNumber, pts)) switchOff = PreviewWindowFlag;
  }
  if (switchOff == 0) return;

  std::shared_ptr<TPreviewer> dropped;
  {
    std::lock_guard<std::mutex> guard(PreviewLock);
    // Only the window that was closed: one made after a fresh switch-on stays.
    if (previewer && Previewer != previewer) return;
    FPreviewFlags &= ~switchOff;
    if (switchOff == PreviewWindowFlag) dropped = std::move(Previewer);
  }
}

}  // namespace engine
