/*
 * Builds a task row from a file name, marking its record valid and not yet saved.
 */
#include "tasks/task_item.h"

namespace vc {

TTaskItem::TTaskItem(const QString& fileName) {
  Record.Valid = true;
  Record.SettingsSaved = false;
  Record.FileName = fileName;
}

}  // namespace vc
