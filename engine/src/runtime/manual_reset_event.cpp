/*
 * A manual-reset event: once set, it lets every wait pass until ResetEvent clears it. The flag is
 * read and written under Mutex, and SetEvent wakes all waiters through Changed.
 */
#include "engine/manual_reset_event.h"

#include <chrono>

namespace engine {

TManualResetEvent::TManualResetEvent(bool initiallySet) : Signalled(initiallySet) {}

void TManualResetEvent::SetEvent() {
  {
    std::lock_guard lock(Mutex);
    Signalled = true;
  }
  // Every waiter passes while the event is set, so wake them all.
  Changed.notify_all();
}

void TManualResetEvent::ResetEvent() {
  std::lock_guard lock(Mutex);
  Signalled = false;
}

bool TManualResetEvent::IsSet() const {
  std::lock_guard lock(Mutex);
  return Signalled;
}

bool TManualResetEvent::WaitFor(int timeoutMs) const {
  std::unique_lock lock(Mutex);
  if (timeoutMs < 0) {
    Changed.wait(lock, [this] { return Signalled; });
    return true;
  }
  // A timeout of 0 only checks the flag; the result is whether it was set when the wait ended.
  return Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return Signalled; });
}

}  // namespace engine
