#include "encoder/main_thread_wait.h"

#include <chrono>
#include <thread>

#include "engine/main_thread.h"

namespace engine {

void WaitServingMainThread(const TManualResetEvent& event) {
  if (!IsMainThread()) {
    event.WaitFor();
    return;
  }
  while (!event.WaitFor(MainThreadWaitSliceMs)) CheckSynchronize();
}

void WaitServingMainThread(const std::function<bool()>& done) {
  const bool mainThread = IsMainThread();
  while (!done()) {
    // On the main thread the pause itself waits for calls to serve.
    if (mainThread)
      CheckSynchronize(MainThreadWaitSliceMs / 4);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(MainThreadWaitSliceMs / 4));
  }
}

}  // namespace engine
