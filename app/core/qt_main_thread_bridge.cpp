#include "core/qt_main_thread_bridge.h"

#include <QMetaObject>

namespace vc {

TQtMainThreadBridge::TQtMainThreadBridge(QObject* parent) : QObject(parent) {
  engine::SetMainThread();
  engine::SetMainThreadSync(this);
}

TQtMainThreadBridge::~TQtMainThreadBridge() {
  // After this no worker wakes us any more; a pump already posted dies with
  // this object (Qt drops posted calls to a destroyed receiver).
  engine::SetMainThreadSync(nullptr);
}

void TQtMainThreadBridge::WakeUp() {
  // One pending pump serves every call queued before it runs.
  if (FPumpPending.exchange(true, std::memory_order_acq_rel)) return;
  QMetaObject::invokeMethod(this, &TQtMainThreadBridge::Pump, Qt::QueuedConnection);
}

bool TQtMainThreadBridge::Pump() {
  // Cleared first: a call queued while this pump runs wakes a new one.
  FPumpPending.store(false, std::memory_order_release);
  return engine::CheckSynchronize(0);
}

}  // namespace vc
