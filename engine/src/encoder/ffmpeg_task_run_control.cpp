// The task's side of the run control: starting once, the run body around
// RunTranscode, stop requests, pause and resume, and the terminate step.
#include <exception>

#include "encoder/convert_thread.h"
#include "encoder/event_scope.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/main_thread_wait.h"
#include "encoder/task_terminate_thread.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "engine/main_thread.h"

namespace engine {

bool TFFmpeg::Running() const {
  std::lock_guard<std::mutex> guard(FRunLock);
  return FRunning;
}

bool TFFmpeg::Terminated() const {
  std::lock_guard<std::mutex> guard(FRunLock);
  return FTerminated;
}

int TFFmpeg::PauseState() const {
  std::lock_guard<std::mutex> guard(FRunLock);
  return FPauseState;
}

void TFFmpeg::Start(bool threaded, TThreadPriority priority) {
  bool skip = false;
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    // A task runs at most once; a never-run task being terminated stays so.
    if (FRunning || FTerminated || FTerminateClaimed) return;
    FRunning = true;
    StopRequested = FSkipWhenStarted;
    Finished = false;
    skip = FSkipWhenStarted;
    FPauseState = 0;
    FPauseStartTime = 0;
    PausedTime = 0;
    if (!OutputFiles.empty() && !skip) {
      // Reset before the worker exists, so a stop that waits right after
      // this cannot pass before the run has even begun.
      IdleEvent.ResetEvent();
      if (threaded) {
        FConvertThread = std::make_unique<TConvertThread>(*this, priority);
        return;
      }
      FRunThreadId = CurrentThreadId();
    }
  }
  if (skip) {
    // Stopped alone before its turn: the opened outputs are closed and the
    // notice says stopped (neither finished nor failed).
    TranscodeCleanup();
    TerminateStep();
    return;
  }
  if (OutputFiles.empty()) {
    FailWithoutOutput();
    return;
  }
  RunBody();
}

void TFFmpeg::StopAlone() {
  std::lock_guard<std::mutex> guard(FRunLock);
  if (FTerminated || FTerminateClaimed) return;
  if (!FRunning) {
    FSkipWhenStarted = true;
    return;
  }
  if (FPauseState == 1) FPauseState = 0;
  StopRequested = true;
  RunGate.SetEvent();
}

void TFFmpeg::FailWithoutOutput() {
  TranscodeCleanup();
  try {
    throw FFmpegException("At least one output file must be specified");
  } catch (const FFmpegException& e) {
    FFLogger().Log(this, llQuiet, e.what());
    Failed = true;
    ErrorMessage = e.what();
  }
  TerminateStep();
}

void TFFmpeg::RunBody() {
  struct TSetOnExit {
    TManualResetEvent& Event;
    ~TSetOnExit() { Event.SetEvent(); }
  } idle{IdleEvent};
  FRunThreadId = CurrentThreadId();
  RunTranscode();
}

void TFFmpeg::TerminateStep() {
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    FRunning = false;
    FTerminated = true;
  }
  if (TerminateReceiver) TerminateReceiver(this);
}

TFFmpeg::TStopAction TFFmpeg::StopFromEncoder() {
  std::lock_guard<std::mutex> guard(FRunLock);
  if (FRunning) {
    if (FPauseState == 1) FPauseState = 0;
    StopRequested = true;
    RunGate.SetEvent();
    return saStopRequested;
  }
  if (FTerminated || FTerminateClaimed) return saNone;
  FTerminateClaimed = true;
  TerminatedEvent.ResetEvent();
  FTerminateThread = std::make_unique<TDoTerminateThread>(*this);
  return saTerminateStarted;
}

bool TFFmpeg::WaitingWouldDeadlock() const {
  // The run is on this very thread, or it waits for the event handler this
  // thread is in.
  return FRunThreadId == CurrentThreadId() || TEventScope::Inside(this);
}

void TFFmpeg::StopRequest(bool wait) {
  bool started;
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    if (FPauseState == 1) FPauseState = 0;
    StopRequested = true;
    // A paused run wakes up, sees the request and ends.
    RunGate.SetEvent();
    started = FPauseState >= 0;
    if (wait && started) FPauseState = 0;
  }
  if (wait && started && !WaitingWouldDeadlock()) WaitServingMainThread(IdleEvent);
}

void TFFmpeg::WaitTerminated() {
  if (!TEventScope::Inside(this)) WaitServingMainThread(TerminatedEvent);
}

void TFFmpeg::Pause() {
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    if (FPauseState != 0) return;
    FPauseState = 1;
    FPauseStartTime = ff::av_gettime_relative();
    RunGate.ResetEvent();
  }
  // Outside the run lock: the player may wait for its own threads.
  AudioPreview.Pause();
}

void TFFmpeg::Resume() {
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    if (FPauseState != 1) return;
    FPauseState = 0;
    PausedTime += ff::av_gettime_relative() - FPauseStartTime;
    RunGate.SetEvent();
  }
  AudioPreview.Resume();
}

}  // namespace engine
