#pragma once
// After a task reports success: is its output really there and complete?
#include <QString>
#include <cstdint>

#include "core/task_record.h"

namespace vc {

struct TOutputCheck {
  bool Ok = false;
  QString Reason;  // why not, for the log and the task's tool tip
};

// The duration the task asked for: the clip length when a clip is in force,
// else the source duration; 0 or less when unknown.
int64_t ExpectedOutputDuration(const TCusOutputOptions& record);

// Opens the output with the engine's decoder (libraries must be loaded):
// missing, empty, unreadable, or clearly shorter than expectedDuration (µs;
// 0 or less skips the length check) is not Ok.
TOutputCheck CheckTaskOutput(const QString& fileName, int64_t expectedDuration);

}  // namespace vc
