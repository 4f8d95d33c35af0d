#pragma once
#include <QTreeWidgetItem>

#include "core/task_record.h"

namespace vc {

// One row of the task list; it owns the task's record, so removing the row
// releases the record.
class TTaskItem final : public QTreeWidgetItem {
 public:
  explicit TTaskItem(const QString& fileName);

  TCusOutputOptions Record;
  // Non-zero while the file's probe runs on the worker: the row shows it is
  // pending, and its record is neither loaded nor converted until it returns.
  quint64 ProbeId = 0;
  bool Unreadable = false;  // its probe found a damaged or cut-off media file
  bool Pending() const { return ProbeId != 0; }

  static TTaskItem* From(QTreeWidgetItem* item) { return static_cast<TTaskItem*>(item); }
};

}  // namespace vc
