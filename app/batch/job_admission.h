#pragma once
// Whether a task may become a job, checked before anything is asked or run.
#include <QString>

#include "core/output_plan.h"
#include "core/task_record.h"

namespace vc {

// Empty when the task can be converted, else why it is skipped. Settings an
// encoder refuses belong here too, so they are named at the question.
// output: the task's resolved output (resolved here when not given).
QString SkipReasonOf(const TCusOutputOptions& task);
QString SkipReasonOf(const TCusOutputOptions& task, const TResolvedOutput& output);

// Empty, or what the output leaves out of the tracks the task chose (a
// one-track container, subtitles the container cannot hold): told at
// Convert, the task still runs.
QString TrackNoticeOf(const TCusOutputOptions& task, const TResolvedOutput& output);

}  // namespace vc
