#pragma once
// How a job of the running batch reads in the task list's Progress column,
// and what the batch's end says: texts from the language files, no widgets.
#include <QString>
#include <vector>

#include "batch/batch_job.h"

namespace vc {

struct TRowState {
  QString Text;     // what the column shows: the state, and the reason after it
  QString ToolTip;  // the whole reason (a row is narrow)
};

// Waiting, "Converting 42%", Done, Warning/Error with the reason, Skipped
// (with a reason when it has one), Stopped.
TRowState RowStateOf(const TBatchJob& job);

// "N converted, M failed", then the skipped and stopped counts when any.
QString BatchSummaryText(const std::vector<TBatchJob>& jobs);

// The folder to open at the end: the last job that kept an output, else the
// last one that was given an output name; empty when none.
QString BatchOutputFolder(const std::vector<TBatchJob>& jobs);

}  // namespace vc
