#pragma once
// One conversion of a batch, as both front ends see it. Identity is the id,
// never a row or an engine task index.
#include <QString>
#include <cstdint>

#include "core/output_plan.h"
#include "core/task_record.h"

namespace vc {

enum class TJobState {
  Waiting,          // added, not yet submitted or started
  Skipped,          // never submitted: Reason says why
  Running,          // submitted to the engine, not yet ended
  Done,             // finished, the output holds what was asked for
  DoneWithWarning,  // finished and kept, but Reason says what is missing
  Failed,           // the engine failed (or could not take the task)
  Stopped           // stopped by the user before it ended
};

struct TBatchJob {
  int Id = 0;
  TCusOutputOptions Task;
  // What the task's settings become, resolved once when the job is added
  // (the threads planned again when the batch is submitted).
  TResolvedOutput Output;
  QString OutputName;  // reserved when submitted; empty before
  QString RequestedName;  // the output name asked for; empty: a fresh numbered one
  bool Overwrite = false;  // an existing file at RequestedName is replaced
  // With Overwrite: the existing file the finished output replaces. Until
  // then the conversion writes a stand-in beside it (OutputName), so a failed
  // run never costs the user the file it was to replace.
  QString ReplacedName;
  // The name the user knows the output by while it runs.
  QString ShownName() const { return ReplacedName.isEmpty() ? OutputName : ReplacedName; }
  QString PartialName;  // failed or stopped: where what it wrote went, if anywhere
  TJobState State = TJobState::Waiting;
  QString Reason;      // for Skipped, DoneWithWarning, Failed
  int Percent = 0;     // 0..100
  int Fps = -1;        // pictures per second of its last report; -1: none or no video
  bool Started = false;
};

// A finished job whose output stays for the user.
inline bool JobKeptOutput(const TBatchJob& job) {
  return job.State == TJobState::Done || job.State == TJobState::DoneWithWarning;
}

}  // namespace vc
