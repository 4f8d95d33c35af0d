#pragma once
// What becomes of a task's output file. A finished output is never deleted:
// one that holds less than expected is kept and marked with a warning. What a
// failed or stopped task wrote is renamed to "<name>.partial" (an empty one
// is removed), so no partial file is ever left under a name that could be
// taken for a result, and what a stopped task got to is not lost.
#include <QString>
#include <cstdint>

#include "batch/batch_job.h"
#include "core/task_record.h"

namespace vc {

struct TOutputVerdict {
  TJobState State = TJobState::Done;
  QString Reason;
};

// The length the task should give, µs: the clip when one is in force, else
// the media the source really holds (measured), else its header's length;
// 0 or less when unknown.
int64_t ExpectedOutputDuration(const TCusOutputOptions& task);

// A loss of a tenth, at least a second, is no rounding of a frame or packet.
int64_t ShortfallTolerance(int64_t expected);

// After the engine reports the task finished (any thread: opens the file).
TOutputVerdict JudgeFinishedOutput(const QString& fileName, const TCusOutputOptions& task);

// What a finished run found out about its source.
struct TSourceFindings {
  int64_t DamagedPackets = 0;  // packets the decoders refused or decoded damaged
  int64_t FirstDamageUs = -1;  // where they lie, µs from the source's start
  int64_t LastDamageUs = -1;
  bool Grew = false;           // the source was longer at the end than at the start
};

// A finished output is kept, but a damaged or growing source makes it a
// warning that says so (after any reason the verdict has already).
void AddSourceFindings(TOutputVerdict& verdict, const TSourceFindings& findings, const QString& fileName);

// The failure's words say the disk is full (in the process's language, as
// the libraries give them, or in English).
bool SaysDiskFull(const QString& reason);

// A run that failed on a full disk: what it wrote is removed (a ".partial"
// would keep the disk full), and the reason names the folder and says so.
QString DiscardOnFullDisk(const QString& fileName, const QString& shownAs = QString());

// The one rule for a failed or stopped task's file; the name it now has
// (empty when nothing was kept).
// shownAs: the name the user knows the output by, when fileName is a stand-in.
QString DiscardPartialOutput(const QString& fileName, const QString& shownAs = QString());

}  // namespace vc
