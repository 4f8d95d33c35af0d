/*
 * Turns batch jobs into display text: a state word per job from the current language's messages,
 * and one "file name: reason" line for each job that has a reason.
 */
#include "batch/job_texts.h"

#include <QFileInfo>

#include "core/message_texts.h"

namespace vc {

QString JobStateText(const TBatchJob& job) {
  const TMessageTexts& texts = Messages();
  switch (job.State) {
    case TJobState::Done: return QStringLiteral("100%");
    case TJobState::DoneWithWarning: return texts.MS_Warning;
    case TJobState::Failed: return texts.MS_Error;
    case TJobState::Skipped: return texts.MS_Skipped;
    case TJobState::Stopped: return texts.MS_Stopped;
    default: return QString();
  }
}

QString JobReasonLines(const std::vector<TBatchJob>& jobs) {
  QString lines;
  for (const TBatchJob& job : jobs)
    if (!job.Reason.isEmpty())
      lines += QStringLiteral("\n%1: %2").arg(QFileInfo(job.Task.FileName).fileName(), job.Reason);
  // Every line starts with a newline, so mid(1) drops just the first one.
  return lines.mid(1);
}

}  // namespace vc
