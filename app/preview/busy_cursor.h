#pragma once
#include <QApplication>
#include <QCursor>

namespace vc {

// A wait cursor for as long as the object lives: the main thread is about
// to work for a while (a seek with a long run-up) and cannot repaint.
class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace vc
