#pragma once
// Task layer 3: the task object as the encoder component owns it. Adds to
// the run layer the link to its encoder, the options stored per input and
// output file, the preview settings and the run control: starting on a
// worker or the calling thread, stop requests, pause and resume, and the
// terminate step that turns the end of the run into a notice.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/encoder.h"
#include "engine/manual_reset_event.h"
#include "pipeline/custom_ffmpeg.h"

namespace engine {

class TConvertThread;

class TFFmpeg : public TCustomFFmpeg {
public:
  class TDoTerminateThread;

  explicit TFFmpeg(TCustomEncoder* encoder);
  // Stops the run and waits for it, then frees everything the task holds.
  ~TFFmpeg() override;

  const char* ClassName() const override { return "TFFmpeg"; }

  TCustomEncoder* Encoder() const { return FEncoder; }
  // Position in the encoder's list.
  std::atomic<int> TaskIndex{-1};
  // Unique over the process's life: what a late notice uses to tell its
  // task from a newer one (a freed task's address may be reused).
  const uint64_t Serial;

  // --- stored file options (main thread) --------------------------------------
  void StoreInputOptions(size_t index, const TInputOptions& options);
  void ResetInputOptions(size_t index);
  void StoreOutputOptions(size_t index, const TOutputOptions& options);
  void ResetOutputOptions(size_t index);
  // False (options untouched) when nothing is stored at index.
  bool GetOutputOptions(size_t index, TOutputOptions& options) const;

  // Depth of the hook and preview bitmaps; Exception "Invalid BitsPixel %d".
  void SetHookBitsPixel(int bits) { SetVideoHookBitsPixel(bits); }
  int HookBitsPixel() const { return OutputConverter.BitsPixel(); }

  // --- receivers the encoder connects ------------------------------------------
  std::function<void(TFFmpeg* task)> TerminateReceiver;

  // The progress interval in µs. While the task runs its thread owns the
  // field, so a new value waits for that thread's next report.
  void SetProgressIntervalUs(int64_t microseconds);
  // On the run's thread: takes a waiting new interval.
  void ApplyPendingProgressInterval();

  // --- run control ----------------------------------------------------------------
  // Runs the task once: on a new worker thread (threaded) or here. A task
  // without outputs fails at once, without a thread.
  void Start(bool threaded, TThreadPriority priority);
  // What Stop does to one task, decided in one step.
  enum TStopAction { saNone, saStopRequested, saTerminateStarted };
  TStopAction StopFromEncoder();
  // One task stopped on its own: a running one is asked to stop; one that has
  // not run yet ends without running when its turn comes, so the tasks after
  // it still start in order.
  void StopAlone();
  // Stop request; wait: until the run body has returned, serving main-thread
  // calls meanwhile (unless waiting here could never end).
  void StopRequest(bool wait);
  void WaitTerminated();
  void Pause();
  void Resume();

  bool Running() const;
  bool Terminated() const;
  // -1 never started, 0 running, 1 paused.
  int PauseState() const;
  uint32_t RunThreadId() const { return FRunThreadId; }

  TManualResetEvent IdleEvent{true};        // reset while the run body executes
  TManualResetEvent TerminatedEvent{true};  // reset while a never-run task's notice is made

private:
  friend class TConvertThread;
  friend class TDoTerminateThread;

  void RunBody();
  void TerminateStep();
  void FailWithoutOutput();
  // The current thread cannot wait for this task's run to end.
  bool WaitingWouldDeadlock() const;

  TCustomEncoder* FEncoder;
  std::vector<std::unique_ptr<TInputOptions>> FInputOptions;
  std::vector<std::unique_ptr<TOutputOptions>> FOutputOptions;

  std::atomic<int64_t> FPendingProgressInterval{-1};

  // Run state, guarded by FRunLock.
  mutable std::mutex FRunLock;
  bool FRunning = false;
  bool FTerminated = false;
  bool FTerminateClaimed = false;  // a never-run task's notice is on its way
  bool FSkipWhenStarted = false;   // StopAlone before the run: Start only ends it
  int FPauseState = -1;
  int64_t FPauseStartTime = 0;
  std::atomic<uint32_t> FRunThreadId{0};
  std::unique_ptr<TConvertThread> FConvertThread;
  std::unique_ptr<TDoTerminateThread> FTerminateThread;
};

}  // namespace engine
