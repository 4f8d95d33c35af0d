#include "engine/main_thread.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace engine {

namespace {

// 0 until SetMainThread: the process's initial thread is the main one.
std::atomic<uint32_t> ExplicitMainThread{0};
std::atomic<IMainThreadSync*> InstalledSync{nullptr};

// A worker's pending call. It lives on the worker's stack: the worker cannot
// return before Done is set under QueueMutex.
struct TPendingCall {
  const TThreadMethod* Method;
  std::exception_ptr Error;
  bool Done = false;
};

std::mutex QueueMutex;
std::condition_variable CallQueued;
std::condition_variable CallDone;
std::deque<TPendingCall*> Queue;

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
    TPendingCall call{&method, nullptr};
    std::unique_lock lock(QueueMutex);
    Queue.push_back(&call);
    CallQueued.notify_one();
    CallDone.wait(lock, [&] { return call.Done; });
    error = call.Error;
  }
  if (error) std::rethrow_exception(error);
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;

  std::deque<TPendingCall*> calls;
  {
    std::unique_lock lock(QueueMutex);
    auto queued = [] { return !Queue.empty(); };
    if (timeoutMs < 0)
      CallQueued.wait(lock, queued);
    else if (timeoutMs > 0)
      CallQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), queued);
    calls.swap(Queue);
  }
  if (calls.empty()) return false;

  // Run without the lock: a call may itself queue work or take a while, and
  // other workers must be able to enqueue meanwhile.
  for (TPendingCall* call : calls) {
    std::exception_ptr error;
    RunCapturing(*call->Method, error);
    {
      std::lock_guard lock(QueueMutex);
      call->Error = error;
      call->Done = true;
    }
    // All workers share the condition; each one checks its own flag.
    CallDone.notify_all();
  }
  return true;
}

void SetMainThreadSync(IMainThreadSync* sync) {
  InstalledSync.store(sync, std::memory_order_release);
}

}  // namespace engine
