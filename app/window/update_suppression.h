#pragma once
// The window's guard against its own change handlers while the program
// itself moves the controls (loading a task into the panels, switching the
// language, restoring the list). One guard per window, made before any
// panel; each part that asks or sets it holds a shared reference, so a part
// destroyed after the window's members still finds it (and finds it on once
// the window has closed).
#include <memory>

namespace vc {

class TUpdateSuppression {
public:
  bool Active() const { return FActive || FClosed; }
  void Set(bool on) { FActive = on; }
  // For good: the window is closing and nothing is loaded or stored any more.
  void Close() { FClosed = true; }

  // On for a scope; what was there before comes back after it.
  class TScope {
  public:
    explicit TScope(TUpdateSuppression &guard)
        : FGuard(guard), FWas(guard.FActive) {
      guard.FActive = true;
    }
    ~TScope() { FGuard.FActive = FWas; }
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;

  private:
    TUpdateSuppression &FGuard;
    bool FWas;
  };

private:
  bool FActive = false;
  bool FClosed = false;
};

using TUpdateSuppressionRef = std::shared_ptr<TUpdateSuppression>;

} // namespace vc
