/*
 * Holds the task's stored per-file options, its process-wide serial and the progress interval
 * handoff. The destructor stops the run, moves the worker threads out under FRunLock and joins
 * them outside it.
 */
#include "encoder/ffmpeg_task.h"

#include "encoder/convert_thread.h"
#include "encoder/task_terminate_thread.h"

namespace engine {

namespace {

template <typename T>
T& SlotAt(std::vector<std::unique_ptr<T>>& slots, size_t index) {
  // Grows the vector and creates only the requested slot: index 3 on two elements leaves slot 2
  // null.
  if (slots.size() <= index) slots.resize(index + 1);
  if (!slots[index]) slots[index] = std::make_unique<T>();
  return *slots[index];
}

}  // namespace

namespace {
std::atomic<uint64_t> LastTaskSerial{0};
}

// Pre-increment, so the first task gets serial 1 and zero never names a task.
TFFmpeg::TFFmpeg(TCustomEncoder* encoder) : Serial(++LastTaskSerial), FEncoder(encoder) {
  // The last thing the run body does: the terminate step.
  OnTerminate = [this](TCustomFFmpeg*) { TerminateStep(); };
}

TFFmpeg::~TFFmpeg() {
  EndLife();
  // Waits for the run body to return, unless waiting here could never end, before the threads are
  // joined.
  StopRequest(true);
  std::unique_ptr<TConvertThread> convertThread;
  std::unique_ptr<TDoTerminateThread> terminateThread;
  {
    std::lock_guard<std::mutex> guard(FRunLock);
    convertThread = std::move(FConvertThread);
    terminateThread = std::move(FTerminateThread);
  }
  // Joined here, before the run layer below frees what the threads use.
  convertThread.reset();
  terminateThread.reset();
}

void TFFmpeg::StoreInputOptions(size_t index, const TInputOptions& options) {
  SlotAt(FInputOptions, index) = options;
}

void TFFmpeg::ResetInputOptions(size_t index) { InitInputOptions(SlotAt(FInputOptions, index)); }

void TFFmpeg::StoreOutputOptions(size_t index, const TOutputOptions& options) {
  SlotAt(FOutputOptions, index) = options;
}

void TFFmpeg::ResetOutputOptions(size_t index) { InitOutputOptions(SlotAt(FOutputOptions, index)); }

bool TFFmpeg::GetOutputOptions(size_t index, TOutputOptions& options) const {
  if (index >= FOutputOptions.size() || !FOutputOptions[index]) return false;
  options = *FOutputOptions[index];
  return true;
}

void TFFmpeg::SetProgressIntervalUs(int64_t microseconds) {
  std::lock_guard<std::mutex> guard(FRunLock);
  // While running, the value is parked for ApplyPendingProgressInterval instead of writing the
  // field the run's thread owns.
  if (FRunning)
    FPendingProgressInterval = microseconds;
  else
    ProgressInterval = microseconds;
}

void TFFmpeg::ApplyPendingProgressInterval() {
  // Takes the value and clears it in one step, so each pending value is applied once; -1 means
  // none.
  const int64_t pending = FPendingProgressInterval.exchange(-1);
  if (pending >= 0) ProgressInterval = pending;
}

}  // namespace engine
