#pragma once
// The task list kept on disk while the window runs, so that a crash or a
// killed session does not lose it: files, check marks and stored settings.
// Written atomically (a complete old or a complete new file, never half of
// one); a normal close removes it.
#include <QString>
#include <vector>

#include "core/task_record.h"

namespace vc {

struct TStoredTask {
  TCusOutputOptions Record;
  bool Checked = true;
  // The list's cells, shown again as they were.
  QString FormatText, TotalTimeText, ClipTimeText;
};

// $XDG_STATE_HOME/video-converter/tasks.json (~/.local/state/... when unset).
QString DefaultTaskListStorePath();

// False with error set when the file cannot be written; the old file, if
// any, is then still whole.
bool SaveTaskList(const QString& path, const std::vector<TStoredTask>& tasks, QString& error);
// False when the file is missing, unreadable or not a task list of ours;
// tasks holds only what was read completely. A record that cannot be read
// is left out and counted in dropped (when given); the others still come.
bool LoadTaskList(const QString& path, std::vector<TStoredTask>& tasks, int* dropped = nullptr);

// The text form of one record and back (every field; times as decimal
// texts, since they use the whole 64-bit range).
QByteArray RecordToJson(const TCusOutputOptions& record);
bool RecordFromJson(const QByteArray& json, TCusOutputOptions& record);

}  // namespace vc
