// Notifications from running tasks to the application: progress, preview
// bitmaps, the stream analysis of an input, and the video, frame and audio
// hooks. Each kind has its lock and shared record; handlers are looked up
// when they are called, so a cleared handler is never called afterwards.
// An exception from a handler stops where the engine called it.
#include "encoder/event_scope.h"
#include "encoder/guarded_handler_call.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/notification_lock.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace engine {

namespace {

// On the main thread when asked to (the caller blocks until it has run),
// else right here; an exception of the handler is logged there.
void RaiseOn(TObject* sender, const char* eventName, bool mainThread, const TThreadMethod& call) {
  if (mainThread)
    Synchronize([&] { CallGuarded(sender, eventName, call); });
  else
    CallGuarded(sender, eventName, call);
}

}  // namespace

void TCustomEncoder::DoProgress(TFFmpeg* task, const TProgressInfo& values) {
  task->ApplyPendingProgressInterval();
  if (!OnProgress()) return;
  TWorkerNotificationGuard lock(*FProgressLock, task->StopRequested);
  if (!lock.OwnsLock()) return;
  FProgressInfo = values;
  FProgressInfo.TaskIndex = task->TaskIndex;
  RaiseOn(this, "Progress", FTriggerEventInMainThread, [this, task] {
    if (const TProgressEvent handler = OnProgress()) {
      TEventScope scope(task);
      handler(this, &FProgressInfo);
    }
  });
}

void TCustomEncoder::DoPreviewBitmap(TFFmpeg* task, TBitmap* bitmap, int frameNumber, int64_t pts) {
  if (!OnPreviewBitmap()) return;
  TWorkerNotificationGuard lock(*FPreviewLock, task->StopRequested);
  if (!lock.OwnsLock()) return;
  FPreviewInfo.TaskIndex = task->TaskIndex;
  FPreviewInfo.Bitmap = bitmap;
  FPreviewInfo.FrameNumber = frameNumber;
  FPreviewInfo.PTS = pts;
  RaiseOn(this, "PreviewBitmap", FTriggerEventInMainThread, [this, task] {
    if (const TPreviewBitmapEvent handler = OnPreviewBitmap()) {
      TEventScope scope(task);
      handler(this, FPreviewInfo);
    }
  });
}

void TCustomEncoder::DoBeforeFindStreamInfo(TFFmpeg* task, AVFormatContext* formatContext) {
  if (!OnBeforeFindStreamInfo()) return;
  std::lock_guard<TNotificationLock> lock(*FBeforeFindStreamInfoLock);
  FBeforeFindStreamInfoTask = task;
  FBeforeFindStreamInfoContext = formatContext;
  RaiseOn(this, "BeforeFindStreamInfo", FTriggerEventInMainThread, [this, task] {
    if (const TBeforeFindStreamInfoEvent handler = OnBeforeFindStreamInfo()) {
      TEventScope scope(task);
      handler(FBeforeFindStreamInfoTask, FBeforeFindStreamInfoContext);
    }
  });
}

// --- video hooks ------------------------------------------------------------------

void TCustomEncoder::DoVideoHook(THookKind kind, TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber,
                                 bool& updateFrame, bool& stopHook) {
  const TVideoHookEvent handler = kind == hkInput ? OnVideoInputHook() : OnVideoOutputHook();
  TWorkerNotificationGuard lock(*FVideoHookLock, task->StopRequested);
  if (!handler || !lock.OwnsLock()) {
    // Nothing looked at the picture: copying it back would only cost.
    updateFrame = false;
    return;
  }
  FHookInfo.TaskIndex = task->TaskIndex;
  FHookInfo.Bitmap = bitmap;
  FHookInfo.FrameNumber = frameNumber;
  FHookInfo.PTS = pts;
  FHookInfo.UpdateFrame = true;
  FHookInfo.StopHook = false;
  TEventScope scope(task);
  if (!CallGuarded(this, "VideoHook", [&] { handler(this, &FHookInfo); })) {
    // Whatever the handler left in the bitmap is not trusted.
    updateFrame = false;
    stopHook = FHookInfo.StopHook;
    return;
  }
  updateFrame = FHookInfo.UpdateFrame;
  stopHook = FHookInfo.StopHook;
}

void TCustomEncoder::DoVideoInputHook(TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber,
                                      bool& updateFrame, bool& stopHook) {
  DoVideoHook(hkInput, task, bitmap, pts, frameNumber, updateFrame, stopHook);
}

void TCustomEncoder::DoVideoOutputHook(TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber,
                                       bool& updateFrame, bool& stopHook) {
  DoVideoHook(hkOutput, task, bitmap, pts, frameNumber, updateFrame, stopHook);
}

// --- frame hooks ------------------------------------------------------------------

void TCustomEncoder::DoFrameHook(THookKind kind, TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt,
                                 int width, int height, int64_t pts) {
  const TFrameHookEvent handler = kind == hkInput ? OnFrameInputHook() : OnFrameOutputHook();
  if (!handler) return;
  TWorkerNotificationGuard lock(*FFrameHookLock, task->StopRequested);
  if (!lock.OwnsLock()) return;
  FFrameHookInfo.TaskIndex = task->TaskIndex;
  FFrameHookInfo.FrameNumber = frameNumber;
  FFrameHookInfo.Frame = frame;
  FFrameHookInfo.PixFmt = pixFmt;
  FFrameHookInfo.Width = width;
  FFrameHookInfo.Height = height;
  FFrameHookInfo.PTS = pts;
  TEventScope scope(task);
  CallGuarded(this, "FrameHook", [&] { handler(this, &FFrameHookInfo); });
}

void TCustomEncoder::DoFrameInputHook(TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt, int width,
                                      int height, int64_t pts) {
  DoFrameHook(hkInput, task, frame, frameNumber, pixFmt, width, height, pts);
}

void TCustomEncoder::DoFrameOutputHook(TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt, int width,
                                       int height, int64_t pts) {
  DoFrameHook(hkOutput, task, frame, frameNumber, pixFmt, width, height, pts);
}

// --- audio hooks ------------------------------------------------------------------

void TCustomEncoder::DoAudioHook(THookKind kind, TFFmpeg* task, int64_t pts, AVFrame* frame, int size,
                                 int sampleRate, int channels, AVSampleFormat sampleFormat) {
  const TAudioHookEvent handler = kind == hkInput ? OnAudioInputHook() : OnAudioOutputHook();
  if (!handler) return;
  TWorkerNotificationGuard lock(*FAudioHookLock, task->StopRequested);
  if (!lock.OwnsLock()) return;
  TEventScope scope(task);
  CallGuarded(this, "AudioHook",
              [&] { handler(this, task->TaskIndex, pts, frame, size, sampleRate, channels, sampleFormat); });
}

}  // namespace engine
