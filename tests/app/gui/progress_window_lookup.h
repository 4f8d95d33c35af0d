#pragma once
// The progress window a batch opened, typed for the tests that drive it
// without a main window; the driver finds it as a user does.
#include "progress/frm_press.h"
#include "window_driver.h"

namespace fixture {

// nullptr while none is shown (a closed one is hidden until it is deleted).
inline vc::TFrmPress* ProgressWindow() { return qobject_cast<vc::TFrmPress*>(vc::TWindowDriver::ProgressWindow()); }

// A control of the shown progress window, by its object name; fails the test without one.
template <class TControl>
TControl* ProgressControl(const char* name) {
  return vc::TWindowDriver::InProgress<TControl>(QString::fromLatin1(name));
}

}  // namespace fixture
