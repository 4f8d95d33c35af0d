#pragma once
// Whether a task may become a job, checked before anything is asked or run.
#include <QString>

#include "core/task_record.h"

namespace vc {

// Empty when the task can be converted, else why it is skipped. Settings an
// encoder refuses belong here too, so they are named at the question.
QString SkipReasonOf(const TCusOutputOptions& task);

}  // namespace vc
