#pragma once
// The progress window a batch opened, found as a user finds it: the shown
// top-level window named FrmPress; its controls by their object names.
#include <QApplication>
#include <QWidget>

#include "progress/frm_press.h"

namespace fixture {

// nullptr while none is shown (a closed one is hidden until it is deleted).
inline vc::TFrmPress* ProgressWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == QLatin1String("FrmPress") && window->isVisible())
      return qobject_cast<vc::TFrmPress*>(window);
  return nullptr;
}

// A control of the shown progress window (see frm_press.cpp for the names);
// nullptr without a window.
template <class TControl>
TControl* ProgressControl(const char* name) {
  vc::TFrmPress* window = ProgressWindow();
  return window ? window->findChild<TControl*>(QLatin1String(name)) : nullptr;
}

}  // namespace fixture
