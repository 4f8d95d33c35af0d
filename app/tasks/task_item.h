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

  static TTaskItem* From(QTreeWidgetItem* item) { return static_cast<TTaskItem*>(item); }
};

}  // namespace vc
