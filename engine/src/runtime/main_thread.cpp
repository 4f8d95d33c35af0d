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

// The installed bridge, and the lock that keeps it from being replaced while
// a worker wakes it (so a bridge can be destroyed once it is uninstalled).
std::mutex BridgeLock;
IMainThreadSync* InstalledSync = nullptr;  // guarded by BridgeLock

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

void WakeBridge() {
  std::lock_guard<std::mutex> guard(BridgeLock);
  if (InstalledSync == nullptr) return;
  try {
    InstalledSync->WakeUp();
  } catch (...) {
    // A bridge that failed to post leaves the call for the next pump; the
    // worker must not lose its wait over it.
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

  TCallQueue& queue = DefaultQueue();
  TPendingCall call{&method, nullptr};
  {
    std::lock_guard lock(queue.Mutex);
    queue.Calls.push_back(&call);
  }
  queue.CallQueued.notify_one();
  WakeBridge();
  std::exception_ptr error;
  {
    std::unique_lock lock(queue.Mutex);
    queue.CallDone.wait(lock, [&] { return call.Done; });
    error = std::move(call.Error);
  }
  if (error) std::rethrow_exception(error);
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;

  TCallQueue& queue = DefaultQueue();
  size_t count;
  {
    std::unique_lock lock(queue.Mutex);
    auto queued = [&] { return !queue.Calls.empty(); };
    if (timeoutMs < 0)
      queue.CallQueued.wait(lock, queued);
    else if (timeoutMs > 0)
      queue.CallQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), queued);
    count = queue.Calls.size();
  }

  // One at a time, and only those queued when the pump began (a worker that
  // queues again at once cannot keep the pump going for ever). A call may
  // itself wait and pump: it then finds the calls behind it still queued.
  bool ran = false;
  for (size_t i = 0; i < count; ++i) {
    TPendingCall* call;
    {
      std::lock_guard lock(queue.Mutex);
      if (queue.Calls.empty()) break;
      call = queue.Calls.front();
      queue.Calls.pop_front();
    }
    ran = true;
    // Run without the lock: a call may take a while, and other workers must
    // be able to enqueue meanwhile.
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
  return ran;
}

void SetMainThreadSync(IMainThreadSync* sync) {
  {
    std::lock_guard<std::mutex> guard(BridgeLock);
    InstalledSync = sync;
  }
  bool pending;
  {
    TCallQueue& queue = DefaultQueue();
    std::lock_guard lock(queue.Mutex);
    pending = !queue.Calls.empty();
  }
  // Calls that were queued before it came still need a pump.
  if (pending) WakeBridge();
}

}  // namespace engine
