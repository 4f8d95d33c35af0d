#pragma once
#include <QTreeWidgetItem>

#include "core/task_record.h"
#include "session/task_session.h"

namespace vc {

// One row of the task list: it shows the session's task Id; the task itself
// (facts, settings, clip) is the session's.
class TTaskItem final : public QTreeWidgetItem {
 public:
  explicit TTaskItem(TTaskId id) : Id(id) {}

  const TTaskId Id;
  // Where the preview stood when this row was last shown, so that coming
  // back to it shows the same picture: the view's, not the task's.
  TTrackView View;
  // Non-zero while the file's probe runs on the worker: the row shows it is
  // pending, and its task is neither loaded nor converted until it returns.
  quint64 ProbeId = 0;
  bool Pending() const { return ProbeId != 0; }

  static TTaskItem* From(QTreeWidgetItem* item) { return static_cast<TTaskItem*>(item); }
};

}  // namespace vc
