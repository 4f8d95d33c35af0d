#pragma once
// How a job's outcome reads in a list and in a summary.
#include <QString>
#include <vector>

#include "batch/batch_job.h"

namespace vc {

// "100%", "Warning", "Error", "Skipped" or "Stopped" in the current
// language; empty while the job waits or runs.
QString JobStateText(const TBatchJob& job);

// "file name: reason", one line each, for the jobs that carry a reason
// (skipped, failed, kept with a warning); empty when none does.
QString JobReasonLines(const std::vector<TBatchJob>& jobs);

}  // namespace vc
