#pragma once
// Calls that must run on the application's main thread. A worker's
// Synchronize blocks until the main thread has run the call; on the main
// thread the call runs directly. By default calls wait in a queue that the
// main thread pumps with CheckSynchronize; a GUI installs its own
// IMainThreadSync that posts into its event loop.
#include <cstdint>
#include <functional>

namespace engine {

using TThreadMethod = std::function<void()>;

class IMainThreadSync {
public:
  virtual ~IMainThreadSync() = default;
  // Runs method on the main thread and returns when it has run. Called on a
  // thread other than the main one.
  virtual void Synchronize(const TThreadMethod& method) = 0;
};

// System id (gettid) of the calling thread.
uint32_t CurrentThreadId();
// The thread that counts as the main thread: the process's initial thread
// unless SetMainThread was called.
uint32_t MainThreadId();
bool IsMainThread();
void SetMainThread();

// Runs method on the main thread and waits for it. An exception thrown by the
// method is rethrown in the calling thread.
void Synchronize(const TThreadMethod& method);

// Main thread only (elsewhere it does nothing and returns false): runs the
// calls waiting in the default queue. Waits up to timeoutMs for the first one
// when the queue is empty; timeoutMs < 0 waits for ever. True when any ran.
bool CheckSynchronize(int timeoutMs = 0);

// Installs a main-thread bridge; nullptr restores the default queue. The
// bridge must outlive every Synchronize that uses it.
void SetMainThreadSync(IMainThreadSync* sync);

}  // namespace engine
