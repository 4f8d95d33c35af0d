// The encoder component's life and settings: construction, destruction,
// the published properties (passed on to existing tasks) and the handlers.
#include <algorithm>
#include <utility>

#include "encoder/encoder_terminate_thread.h"
#include "encoder/ffmpeg_list.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/main_thread_wait.h"
#include "encoder/notification_lock.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/exceptions.h"
#include "preview/preview_library.h"

namespace engine {

// The decoder is created with this component as its owner, and every notification lock and the
// task list exist from construction on.
TCustomEncoder::TCustomEncoder(TFFBaseComponent* owner)
    : TFFBaseComponent(owner),
      FDecoder(std::make_unique<TFFDecoder>(this)),
      FAudioHookLock(std::make_unique<TNotificationLock>()),
      FPreviewLock(std::make_unique<TNotificationLock>()),
      FProgressLock(std::make_unique<TNotificationLock>()),
      FTerminateLock(std::make_unique<TNotificationLock>()),
      FVideoHookLock(std::make_unique<TNotificationLock>()),
      FFrameHookLock(std::make_unique<TNotificationLock>()),
      FBeforeFindStreamInfoLock(std::make_unique<TNotificationLock>()),
      FTasks(std::make_unique<TFFmpegList>()) {
  MaskFPUExceptions();
}

TCustomEncoder::~TCustomEncoder() {
  EndLife();
  // No event reaches the application any more, not even one already queued
  // for the main thread: handlers are looked up when they are called.
  {
    // The handlers are cleared under the same lock the getters below take, so any lookup made
    // after this block finds null.
    std::lock_guard<std::mutex> guard(FEventsLock);
    FOnStart = nullptr;
    FOnProgress = nullptr;
    FOnTerminate = nullptr;
    FOnPreviewBitmap = nullptr;
    FOnVideoInputHook = nullptr;
    FOnVideoOutputHook = nullptr;
    FOnFrameInputHook = nullptr;
    FOnFrameOutputHook = nullptr;
    FOnAudioInputHook = nullptr;
    FOnAudioOutputHook = nullptr;
    FOnBeforeFindStreamInfo = nullptr;
  }
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FPendingCount = 0;
  }
  // Each task stops and is waited for as it goes.
  FTasks->Clear();
  ReapTerminateThreads(true);
}

void TCustomEncoder::CheckNotWorking(const char* operation) const {
  // Throws for changes refused during a run, with a message such as "Cannot X while working."
  if (FWorking) throw Exception(std::string("Cannot ") + operation + " while working.");
}

// --- properties ----------------------------------------------------------------------

void TCustomEncoder::SetReadTimeout(int milliseconds) {
  // The component keeps the value for tasks made later, and each existing task in the snapshot is
  // updated in turn.
  TFFBaseComponent::SetReadTimeout(milliseconds);
  for (const auto& task : FTasks->Snapshot()) task->ReadTimeout = milliseconds;
}

void TCustomEncoder::SetWriteTimeout(int milliseconds) {
  TFFBaseComponent::SetWriteTimeout(milliseconds);
  for (const auto& task : FTasks->Snapshot()) task->WriteTimeout = milliseconds;
}

void TCustomEncoder::SetPreviewAudio(bool value) {
  // Without SDL2 the player finds no device, which the task logs.
  if (value) LoadPreviewLibrary();
  // The value is stored for later tasks and passed to each existing one, including when the
  // preview library was not loaded.
  FPreviewAudio = value;
  for (const auto& task : FTasks->Snapshot()) task->PreviewAudio = value;
}

void TCustomEncoder::ApplyPreviewFlags() {
  // Bit 0 requests video preview and bit 1 requests bitmap preview, so both on gives 3. Both
  // setters rebuild the whole mask, so neither clears the other's bit.
  const int flags = (FPreviewVideo ? 1 : 0) | (FPreviewBitmap ? 2 : 0);
  for (const auto& task : FTasks->Snapshot()) task->SetPreviewFlags(flags);
}

void TCustomEncoder::SetPreviewVideo(bool value) {
  FPreviewVideo = value;
  ApplyPreviewFlags();
}

void TCustomEncoder::SetPreviewBitmap(bool value) {
  FPreviewBitmap = value;
  ApplyPreviewFlags();
}

void TCustomEncoder::SetPreviewInterval(int milliseconds) {
  // Values under 10 ms are raised to 10, and tasks get the interval in microseconds, so 250 ms
  // becomes 250000.
  FPreviewInterval = std::max(milliseconds, 10);
  for (const auto& task : FTasks->Snapshot()) task->PreviewInterval = int64_t(FPreviewInterval) * 1000;
}

void TCustomEncoder::SetProgressInterval(int milliseconds) {
  // The same floor of 10 ms applies; tasks receive the interval in microseconds through their
  // setter.
  FProgressInterval = std::max(milliseconds, 10);
  for (const auto& task : FTasks->Snapshot()) task->SetProgressIntervalUs(int64_t(FProgressInterval) * 1000);
}

// --- handlers ------------------------------------------------------------------------

#define ENCODER_EVENT(Name, Type)                                  \
  Type TCustomEncoder::Name() const {                              \
    std::lock_guard<std::mutex> guard(FEventsLock);                \
    return F##Name;                                                \
  }                                                                \
  void TCustomEncoder::Set##Name(Type handler) {                   \
    std::lock_guard<std::mutex> guard(FEventsLock);                \
    F##Name = std::move(handler);                                  \
  }

// Each handler gets a getter that returns a copy under FEventsLock and a setter that moves the new
// handler in under the same lock.
ENCODER_EVENT(OnStart, TStartEvent)
ENCODER_EVENT(OnProgress, TProgressEvent)
ENCODER_EVENT(OnTerminate, TTerminateEvent)
ENCODER_EVENT(OnPreviewBitmap, TPreviewBitmapEvent)
ENCODER_EVENT(OnVideoInputHook, TVideoHookEvent)
ENCODER_EVENT(OnVideoOutputHook, TVideoHookEvent)
ENCODER_EVENT(OnFrameInputHook, TFrameHookEvent)
ENCODER_EVENT(OnFrameOutputHook, TFrameHookEvent)
ENCODER_EVENT(OnAudioInputHook, TAudioHookEvent)
ENCODER_EVENT(OnAudioOutputHook, TAudioHookEvent)
ENCODER_EVENT(OnBeforeFindStreamInfo, TBeforeFindStreamInfoEvent)

#undef ENCODER_EVENT

}  // namespace engine
