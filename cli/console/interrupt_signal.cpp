/*
 * Keeps the first SIGINT or SIGTERM in an atomic that the main loop polls; the handler does
 * nothing else then. A second signal runs the stored cleanup, restores the default action and
 * raises the signal again, so the process ends as that signal would.
 */
#include "interrupt_signal.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> ReceivedSignal{0};
std::atomic<void (*)()> Cleanup{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
static_assert(std::atomic<void (*)()>::is_always_lock_free, "the signal handler needs a lock-free pointer");

extern "C" void OnInterrupt(int signal) {
  if (ReceivedSignal.exchange(signal) == 0) return;
  // The second one: the default action, now.
  if (void (*cleanup)() = Cleanup.load()) cleanup();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Blocked system calls resume after the handler instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return ReceivedSignal.load() != 0; }

int InterruptSignal() { return ReceivedSignal.load(); }

void SetInterruptCleanup(void (*cleanup)()) { Cleanup.store(cleanup); }
