/*
 * Makes the constructing thread the engine's main thread and, every intervalMs milliseconds,
 * drains the engine's queued main-thread calls.
 */
#include "window/engine_queue_pump.h"

#include <QTimer>

#include "engine/main_thread.h"

namespace vc {

TEngineQueuePump::TEngineQueuePump(QObject* parent, int intervalMs)
    : QObject(parent), FTimer(new QTimer(this)) {
  engine::SetMainThread();
  connect(FTimer, &QTimer::timeout, this, [] {
    while (engine::CheckSynchronize(0)) {
    }
  });
  FTimer->start(intervalMs);
}

}  // namespace vc
