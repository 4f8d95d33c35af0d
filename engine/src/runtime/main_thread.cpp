#include "engine/main_thread.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// 0 until SetMainThread: the process's initial thread is the main one.
std::atomic<uint32_t> ExplicitMainThread{0};
std::atomic<IMainThreadSync*> InstalledSync{nullptr};

// A worker's pending call. It lives on the worker's stack: the worker cannot
// return before Done is set under the queue's mutex.
struct TPendingCall {
  const TThreadMethod* Method;
  std::exception_ptr Error;
  bool Done = false;
};

struct TCallQueue {
  std::mutex Mutex;
  std::condition_variable CallQueued;
  std::condition_variable CallDone;
  std::deque<TPendingCall*> Calls;
};

// Never destroyed: a worker may still be blocked in Synchronize when the
// process exits, and destroying a condition variable it waits on would hang
// the exit.
TCallQueue& DefaultQueue() {
  static TCallQueue* queue = new TCallQueue;
  return *queue;
}

void RunCapturing(const TThreadMethod& method, std::exception_ptr& error) {
  try {
    method();
  } catch (...) {
    error = std::current_exception();
  }
}

}  // namespace

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(gettid());
}

uint32_t MainThreadId() {
  const uint32_t id = ExplicitMainThread.load(std::memory_order_acquire);
  // The initial thread's id equals the process id.
  return id != 0 ? id : static_cast<uint32_t>(getpid());
}

bool IsMainThread() {
  return CurrentThreadId() == MainThreadId();
}

void SetMainThread() {
  ExplicitMainThread.store(CurrentThreadId(), std::memory_order_release);
}

void Synchronize(const TThreadMethod& method) {
  if (IsMainThread()) {
    method();
    return;
  }

  std::exception_ptr error;
  if (IMainThreadSync* sync = InstalledSync.load(std::memory_order_acquire)) {
    // A GUI event loop has no way to hand an exception back, so catch it on
    // the main thread and carry it over ourselves.
    sync->Synchronize([&] { RunCapturing(method, error); });
  } else {
    TCallQueue& queue = DefaultQueue();
    TPendingCall call{&method, nullptr};
    std::unique_lock lock(queue.Mutex);
    queue.Calls.push_back(&call);
    queue.CallQueued.notify_one();
    queue.CallDone.wait(lock, [&] { return call.Done; });
    error = call.Error;
  }
  if (error) std::rethrow_exception(error);
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;

  TCallQueue& queue = DefaultQueue();
  std::deque<TPendingCall*> calls;
  {
    std::unique_lock lock(queue.Mutex);
    auto queued = [&] { return !queue.Calls.empty(); };
    if (timeoutMs < 0)
      queue.CallQueued.wait(lock, queued);
    else if (timeoutMs > 0)
      queue.CallQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), queued);
    calls.swap(queue.Calls);
  }
  if (calls.empty()) return false;

  // Run without the lock: a call may itself queue work or take a while, and
  // other workers must be able to enqueue meanwhile.
  for (TPendingCall* call : calls) {
    std::exception_ptr error;
    RunCapturing(*call->Method, error);
    {
      std::lock_guard lock(queue.Mutex);
      // Moved, not copied: the worker must hold the only reference, so the
      // exception is freed on its side, after it has been handed over.
      call->Error = std::move(error);
      call->Done = true;
    }
    // All workers share the condition; each one checks its own flag.
    queue.CallDone.notify_all();
  }
  return true;
}

void SetMainThreadSync(IMainThreadSync* sync) {
  InstalledSync.store(sync, std::memory_order_release);
}

}  // namespace engine
