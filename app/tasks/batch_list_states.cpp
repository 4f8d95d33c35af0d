/*
 * Turns batch jobs into texts from Messages(), with no state of its own. RowStateOf maps one job's
 * state to the Progress column's text and tool tip, BatchSummaryText counts outcomes over all jobs
 * for the end notice, and BatchOutputFolder picks the folder offered at the end.
 */
#include "tasks/batch_list_states.h"

#include <QFileInfo>
#include <algorithm>

#include "core/message_texts.h"

namespace vc {

namespace {

// A reason of "disk full\nwrite failed" shows "Error: disk full" in the row, while the tool tip
// keeps both lines.
TRowState WithReason(const QString& state, const QString& reason) {
  // Without a reason the row shows the bare state and gets no tool tip.
  if (reason.isEmpty()) return {state, QString()};
  // The first line is enough for a row; the tool tip holds it all.
  return {state + QStringLiteral(": ") + reason.section(QLatin1Char('\n'), 0, 0), reason};
}

}  // namespace

TRowState RowStateOf(const TBatchJob& job) {
  const TMessageTexts& texts = Messages();
  switch (job.State) {
    case TJobState::Waiting: return {texts.MS_Waiting, QString()};
    // Submitted jobs wait for their turn until the engine reports progress.
    case TJobState::Running:
      return {job.Started ? texts.MS_Converting.arg(job.Percent) : texts.MS_Waiting, QString()};
    case TJobState::Done: return {texts.MS_Done, QString()};
    case TJobState::DoneWithWarning: return WithReason(texts.MS_Warning, job.Reason);
    case TJobState::Failed: return WithReason(texts.MS_Error, job.Reason);
    case TJobState::Skipped: return WithReason(texts.MS_Skipped, job.Reason);
    case TJobState::Stopped: return {texts.MS_Stopped, QString()};
  }
  // Reached only for a value outside the listed cases: empty text and tool tip.
  return {};
}

QString BatchSummaryText(const std::vector<TBatchJob>& jobs) {
  const auto count = [&jobs](auto test) { return int(std::count_if(jobs.begin(), jobs.end(), test)); };
  // Converted is counted by JobKeptOutput, not by a single state.
  const int converted = count([](const TBatchJob& job) { return JobKeptOutput(job); });
  const int failed = count([](const TBatchJob& job) { return job.State == TJobState::Failed; });
  const int skipped = count([](const TBatchJob& job) { return job.State == TJobState::Skipped; });
  const int stopped = count([](const TBatchJob& job) { return job.State == TJobState::Stopped; });
  const TMessageTexts& texts = Messages();
  // With 3 converted, 1 failed, no skipped and 2 stopped, the counts text gets ", " and the
  // stopped text appended; a zero count of skipped or stopped adds nothing.
  QString text = texts.MS_NotifyCounts.arg(converted).arg(failed);
  if (skipped > 0) text += QStringLiteral(", ") + texts.MS_NotifySkipped.arg(skipped);
  if (stopped > 0) text += QStringLiteral(", ") + texts.MS_NotifyStopped.arg(stopped);
  return text;
}

QString BatchOutputFolder(const std::vector<TBatchJob>& jobs) {
  const auto folderOf = [](const TBatchJob& job) { return QFileInfo(job.ShownName()).absolutePath(); };
  // Both loops walk from the end, so the latest job in list order wins; the first loop wants a
  // kept output, the second accepts any job with a shown name.
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job)
    if (JobKeptOutput(*job) && !job->ShownName().isEmpty()) return folderOf(*job);
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job)
    if (!job->ShownName().isEmpty()) return folderOf(*job);
  return QString();
}

}  // namespace vc
