#pragma once
// Cutting a number of whole seconds from the head and the tail of a task's
// source, on the task record alone (tasks not shown are cut the same way).
#include <QString>

#include "core/task_record.h"

namespace vc {

// Switches the record's cut on and, when more than one second of the source
// remains, moves its start head seconds in and its end tail seconds before
// the source's end. Only records that are valid and hold stored settings
// change; returns whether this one did.
bool ApplyAutoCut(TCusOutputOptions& record, int headSeconds, int tailSeconds);

// The task list's "Clip Time" of a record: the clip's length when its cut is
// on and the end is not before the start, else the task's total time text.
QString ClipTimeText(const TCusOutputOptions& record, const QString& totalTimeText);

}  // namespace vc
