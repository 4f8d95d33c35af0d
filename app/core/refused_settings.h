#pragma once
// Settings the user chose that the chosen encoder would refuse at run time:
// told before Convert, with the reason, instead of a failed task. Auto
// settings never appear here: the builder picks what the encoder takes.
#include <QStringList>

#include "core/output_plan.h"
#include "core/task_record.h"

namespace vc {

// One message per refused setting; empty when the task can start.
// output: the record's resolved output (resolved here when not given).
QStringList RefusedSettingReasons(const TCusOutputOptions& record);
QStringList RefusedSettingReasons(const TCusOutputOptions& record, const TResolvedOutput& output);

}  // namespace vc
