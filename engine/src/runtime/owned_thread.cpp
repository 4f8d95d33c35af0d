/*
 * Runs one body on its own thread and sets a shared done flag when it returns; destruction joins
 * the thread, or detaches it when run on that thread.
 */
#include "runtime/owned_thread.h"

#include <utility>

namespace engine {

TOwnedThread::TOwnedThread(std::function<void()> body)
    : FDone(std::make_shared<std::atomic<bool>>(false)),
      FThread([done = FDone, body = std::move(body)] {
        body();
        *done = true;
      }) {}

TOwnedThread::~TOwnedThread() {
  if (!FThread.joinable()) return;
  if (IsCurrentThread())
    FThread.detach();
  else
    FThread.join();
}

}  // namespace engine
