#pragma once
// An event that stays signalled until it is reset, like a Win32 manual-reset
// event: every waiter passes while it is set.
#include <condition_variable>
#include <mutex>

namespace engine {

class TManualResetEvent {
public:
  explicit TManualResetEvent(bool initiallySet = false);
  TManualResetEvent(const TManualResetEvent&) = delete;
  TManualResetEvent& operator=(const TManualResetEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  bool IsSet() const;
  // Waits until the event is set; timeoutMs < 0 waits for ever.
  // True when the event was set, false on time-out.
  bool WaitFor(int timeoutMs = -1) const;

private:
  mutable std::mutex Mutex;
  mutable std::condition_variable Changed;
  bool Signalled;
};

}  // namespace engine
