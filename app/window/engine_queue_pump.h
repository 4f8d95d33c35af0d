#pragma once
#include <QObject>

class QTimer;

namespace vc {

// Serves the engine's queue of main-thread calls from the Qt event loop by
// polling it. Used where the event-driven bridge is not available.
class TEngineQueuePump final : public QObject {
  Q_OBJECT
 public:
  explicit TEngineQueuePump(QObject* parent = nullptr, int intervalMs = 5);

 private:
  QTimer* FTimer;
};

}  // namespace vc
