#pragma once
#include <QObject>
#include <atomic>

#include "engine/main_thread.h"

namespace vc {

// Serves the engine's main-thread calls (progress, terminate and preview
// events raised by worker threads) from the Qt event loop. The engine keeps
// one queue of such calls; when one is queued it wakes this bridge, which
// posts a queued pump of that queue into the GUI thread's event loop. While
// the GUI thread itself waits inside the engine (Stop(true), ClearTasks, ...)
// the engine serves the same queue, so a worker blocked in a synchronised
// event always gets through.
//
// Create it on the GUI thread (it makes that thread the engine's main thread
// and installs itself); destroying it uninstalls it. One at a time.
class TQtMainThreadBridge final : public QObject, public engine::IMainThreadSync {
  Q_OBJECT
 public:
  explicit TQtMainThreadBridge(QObject* parent = nullptr);
  ~TQtMainThreadBridge() override;

  // Any thread: asks for one pump on the GUI thread. Wake-ups that come
  // while a pump is already pending fold into it.
  void WakeUp() override;

  // GUI thread: runs the calls waiting now; true when any ran.
  bool Pump();

 private:
  std::atomic<bool> FPumpPending{false};
};

}  // namespace vc
