// The end of each task turned into exactly one terminate notice, and the
// end of all of them into the final notice, which never overtakes a task's.
#include <chrono>
#include <exception>
#include <utility>

#include "encoder/encoder_terminate_thread.h"
#include "encoder/ffmpeg_list.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/guarded_handler_call.h"
#include "encoder/main_thread_wait.h"
#include "encoder/notification_lock.h"
#include "engine/encoder.h"
#include "engine/logger.h"
#include "engine/main_thread.h"

namespace engine {

void TCustomEncoder::FinalNoticeRecord(TTerminateInfo& record) const {
  record.TaskIndex = -1;
  record.Finished = true;
  record.Failed = false;
  record.ErrorMessage.clear();
}

void TCustomEncoder::DoTerminate(TFFmpeg* task) {
  TTerminateInfo record;
  record.TaskIndex = task->TaskIndex;
  record.Finished = task->Finished;
  record.Failed = task->Failed;
  record.ErrorMessage = task->ErrorMessage;
  record.DamagedPackets = task->Damage.Packets;
  record.FirstDamageUs = task->Damage.FirstUs;
  record.LastDamageUs = task->Damage.LastUs;

  bool direct;
  bool final = false;
  bool startNext;
  uint64_t before;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    // Calling-thread mode delivers on that thread, after the handler of the
    // run that just ended; anything else goes through a delivery thread so
    // that no worker waits for the application.
    direct = !FThreaded && FWorking && FRunningInline && CurrentThreadId() == FStartThreadId;
    ++FNoticesRaised;
    if (direct) ++FNoticesDelivered;  // counted now: the handler runs below
    ++FFinishedCount;
    // In calling-thread mode StartTask itself gives the final notice once
    // the run has returned: its handler may free every task.
    if (FThreaded && FPendingCount < 1 && FFinishedCount >= FExpectedCount && !FAllTerminated) {
      final = true;
      FAllTerminated = true;
    }
    startNext = FThreaded && FPendingCount > 0;
    before = FNoticesRaised;
  }

  if (direct)
    RaiseTerminate(record);
  else
    SpawnTerminateThread(record, task->Serial, 0);

  if (final) {
    TTerminateInfo finalRecord;
    FinalNoticeRecord(finalRecord);
    SpawnTerminateThread(finalRecord, 0, before);
  }
  // The next task starts on this thread (its OnStart too).
  if (startNext) StartNextTask();
}

void TCustomEncoder::RaiseTerminate(const TTerminateInfo& record) {
  // Nobody could catch an exception here: the notice is the last thing of
  // the run, so it is logged where the handler was called.
  auto call = [this, &record] {
    CallGuarded(this, "Terminate", [this, &record] {
      if (const TTerminateEvent handler = OnTerminate()) handler(this, record);
    });
  };
  if (FTriggerEventInMainThread) {
    Synchronize(call);
  } else {
    std::lock_guard<TNotificationLock> lock(*FTerminateLock);
    call();
  }
}

void TCustomEncoder::SpawnTerminateThread(const TTerminateInfo& record, uint64_t taskSerial, uint64_t waitFor) {
  ReapTerminateThreads(false);
  uint64_t generation;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    generation = FGeneration;
  }
  auto thread = std::make_unique<TDoTerminateThread>(
      [this, record, taskSerial, waitFor, generation] { DeliverTerminate(record, taskSerial, waitFor, generation); });
  std::lock_guard<std::mutex> guard(FThreadsLock);
  FTerminateThreads.push_back(std::move(thread));
}

void TCustomEncoder::DeliverTerminate(const TTerminateInfo& record, uint64_t taskSerial, uint64_t waitFor,
                                      uint64_t generation) {
  if (waitFor > 0) {
    std::unique_lock<std::mutex> lock(FStateLock);
    FDelivered.wait(lock, [&] { return FNoticesDelivered >= waitFor; });
  }
  RaiseTerminate(record);
  bool freeTask;
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    if (taskSerial != 0) ++FNoticesDelivered;
    freeTask = taskSerial != 0 && FFreeTaskOnTerminate && generation == FGeneration;
  }
  FDelivered.notify_all();
  // Only while the slot still holds the task this notice is about: a later
  // batch may have a new task in that slot, even at the same address.
  if (freeTask && record.TaskIndex >= 0) FTasks->FreeSlotIf(record.TaskIndex, taskSerial);
}

void TCustomEncoder::ReapTerminateThreads(bool all) {
  for (;;) {
    std::list<std::unique_ptr<TDoTerminateThread>> finished;
    bool pending = false;
    {
      std::lock_guard<std::mutex> guard(FThreadsLock);
      for (auto it = FTerminateThreads.begin(); it != FTerminateThreads.end();) {
        if ((*it)->Done()) {
          finished.push_back(std::move(*it));
          it = FTerminateThreads.erase(it);
        } else {
          pending = true;
          ++it;
        }
      }
    }
    finished.clear();  // joined outside the lock
    if (!all || !pending) return;
    // A delivery may be waiting for the main thread.
    WaitServingMainThread([this] {
      std::lock_guard<std::mutex> guard(FThreadsLock);
      for (const auto& thread : FTerminateThreads)
        if (!thread->Done()) return false;
      return true;
    });
  }
}

}  // namespace engine
