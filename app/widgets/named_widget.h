#pragma once
#include <QString>

namespace vc {

// A control carries its component name as its object name: language files
// and tests address it by that name.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace vc
