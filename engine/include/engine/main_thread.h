#pragma once
// Calls that must run on the application's main thread. A worker's
// Synchronize blocks until the main thread has run the call; on the main
// thread the call runs directly.
//
// There is one queue of such calls, and the main thread serves it with
// CheckSynchronize. A command-line program pumps it in its own loop. A GUI
// installs an IMainThreadSync: the engine wakes it whenever a call is
// queued, and the GUI answers with a queued call of its event loop that
// runs CheckSynchronize(). Because every call waits in the same queue, every
// wait the engine makes on the main thread (Stop(true), StartTask(0),
// ClearTasks, destroying a component, the logger's waits) serves the GUI's
// calls too, so a worker blocked in a synchronised event can always finish.
#include <cstdint>
#include <functional>

namespace engine {

using TThreadMethod = std::function<void()>;

class IMainThreadSync {
public:
  virtual ~IMainThreadSync() = default;
  // A call is waiting for the main thread: arrange for CheckSynchronize() to
  // run there soon (a Qt bridge posts a queued invocation into its event
  // loop). Called on any thread, possibly more often than needed (a pump
  // that finds the queue empty does nothing). It must return at once and
  // must not call back into the engine.
  virtual void WakeUp() = 0;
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
// calls waiting in the queue, one at a time, so that a call which itself
// waits (and pumps) still lets the ones behind it run. Waits up to timeoutMs
// for the first one when the queue is empty; timeoutMs < 0 waits for ever.
// True when any ran.
bool CheckSynchronize(int timeoutMs = 0);

// Installs the main-thread bridge; nullptr removes it. Calls already queued
// wake the new bridge at once. Once this returns, the previous bridge is not
// called any more and may be destroyed.
void SetMainThreadSync(IMainThreadSync* sync);

}  // namespace engine
