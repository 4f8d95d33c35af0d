// Scheduling the tasks: StartTask on worker threads or on the calling
// thread, starting the next pending task, pause, resume and stop.
#include <exception>
#include <memory>
#include <vector>

#include "encoder/ffmpeg_list.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/guarded_handler_call.h"
#include "encoder/main_thread_wait.h"
#include "engine/encoder.h"
#include "engine/logger.h"
#include "engine/main_thread.h"

namespace engine {

void TCustomEncoder::StartTask(int parallel) {
  CheckNotWorking("StartTask");
  const bool threaded = parallel > 0;
  bool nothingToRun;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FFinishedCount = 0;
    FNextTask = 0;
    FPendingCount = FTasks->Count();
    FExpectedCount = static_cast<int>(FTasks->Snapshot().size());
    FAllTerminated = false;
    FThreaded = threaded;
    FWorking = true;
    FPaused = false;
    FRunningInline = !threaded;
    FStartThreadId = CurrentThreadId();
    nothingToRun = FExpectedCount == 0;
    if (nothingToRun && threaded) FAllTerminated = true;
  }

  if (threaded) {
    // An empty list still ends with its final notice, or the component
    // would stay working for ever.
    if (nothingToRun) {
      TTerminateInfo record;
      FinalNoticeRecord(record);
      uint64_t raised;
      {
        std::lock_guard<std::mutex> guard(FStateLock);
        raised = FNoticesRaised;
      }
      SpawnTerminateThread(record, 0, raised);
      return;
    }
    // Each task that ends starts the next one, so at most parallel run.
    while (parallel > 0 && StartNextTask()) --parallel;
    return;
  }

  while (StartNextTask()) {
  }
  // Tasks stopped before they ran deliver their notices from threads of
  // their own; the final notice comes after all of them.
  WaitServingMainThread([this] {
    std::lock_guard<std::mutex> guard(FStateLock);
    return FFinishedCount >= FExpectedCount && FNoticesDelivered >= FNoticesRaised;
  });
  TTerminateInfo record;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FRunningInline = false;
    FAllTerminated = true;
    FinalNoticeRecord(record);
  }
  RaiseTerminate(record);
}

bool TCustomEncoder::StartNextTask() {
  std::shared_ptr<TFFmpeg> task;
  int index;
  bool threaded;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    do {
      if (FPendingCount <= 0) return false;
      --FPendingCount;
      index = FNextTask++;
      task = FTasks->Ref(index);
    } while (!task);
    threaded = FThreaded;
  }

  if (const TStartEvent handler = OnStart()) {
    // The task starts whatever the handler does: a task that never starts
    // would never end, and neither would the batch.
    CallGuarded(this, "Start", [&] { handler(this, index); });
  }
  task->Start(threaded, FThreadPriority);
  // A notice delivered right here (calling-thread mode) could not free the
  // task it came from: that happens now that its run has returned.
  if (!threaded && FFreeTaskOnTerminate && task->Terminated()) FTasks->FreeSlotIf(index, task->Serial);
  return true;
}

void TCustomEncoder::Pause() {
  if (!FWorking || FPaused) return;
  for (const auto& task : FTasks->Snapshot()) task->Pause();
  FPaused = true;
}

void TCustomEncoder::Resume() {
  if (!FWorking || !FPaused) return;
  for (const auto& task : FTasks->Snapshot()) task->Resume();
  FPaused = false;
}

void TCustomEncoder::Stop(bool wait) {
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FPendingCount = 0;
  }
  if (!FWorking) return;

  // Every task is told first and waited for afterwards, so parallel tasks
  // end together rather than one after the other.
  const std::vector<std::shared_ptr<TFFmpeg>> tasks = FTasks->Snapshot();
  std::vector<TFFmpeg*> stopping;
  std::vector<TFFmpeg*> terminating;
  for (const auto& task : tasks) {
    switch (task->StopFromEncoder()) {
      case TFFmpeg::saStopRequested: stopping.push_back(task.get()); break;
      case TFFmpeg::saTerminateStarted: terminating.push_back(task.get()); break;
      case TFFmpeg::saNone: break;
    }
  }
  if (!wait) return;
  for (TFFmpeg* task : stopping) task->StopRequest(true);
  for (TFFmpeg* task : terminating) task->WaitTerminated();
}

void TCustomEncoder::StopTask(int taskIndex) {
  if (const std::shared_ptr<TFFmpeg> task = FTasks->Ref(taskIndex)) task->StopAlone();
}

}  // namespace engine
