/*
 * Records SIGINT or SIGTERM in a lock-free atomic, which the main loop reads through
 * InterruptRequested and InterruptSignal.
 */
#include "interrupt_signal.h"

#include <signal.h>

#include <atomic>

namespace {

std::atomic<int> ReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnInterrupt(int signal) { ReceivedSignal.store(signal); }

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND restores the default action after one delivery, and SA_RESTART resumes
  // interrupted system calls instead of failing them.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool InterruptRequested() { return ReceivedSignal.load() != 0; }

int InterruptSignal() { return ReceivedSignal.load(); }
