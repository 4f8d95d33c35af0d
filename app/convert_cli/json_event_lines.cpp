/*
 * Turns batch jobs into the JSON objects that video-convert --json prints, one object per line.
 * JobStartEvent, JobProgressEvent and JobEndEvent each describe one job by its Id, and
 * BatchEndEvent closes the run with a count per end state. PrintJsonLine writes any of them as one
 * compact, flushed line. Paths are shown with the platform's separators, and state names come from
 * JobStateName, so "state" in an end event and the keys of "states" in the batch-end event use the
 * same words.
 */
#include "json_event_lines.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "core/track_choice.h"

namespace vc {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

}  // namespace

// Gives the word scripts see for a state; a value outside the listed cases falls through the
// switch and yields an empty string.
QString JobStateName(TJobState state) {
  switch (state) {
    case TJobState::Waiting: return QStringLiteral("waiting");
    case TJobState::Skipped: return QStringLiteral("skipped");
    case TJobState::Running: return QStringLiteral("running");
    case TJobState::Done: return QStringLiteral("done");
    case TJobState::DoneWithWarning: return QStringLiteral("warning");
    case TJobState::Failed: return QStringLiteral("failed");
    case TJobState::Stopped: return QStringLiteral("stopped");
  }
  return QString();
}

QJsonObject JobStartEvent(const TBatchJob& job, int taskNumber, int taskCount) {
  QJsonArray subtitleFiles;
  // Only tracks read from a separate file carry a File name; tracks inside the source are left out
  // of this list.
  for (const TSourceTrack& track : job.Task.SrcSubtitleTracks)
    if (!track.File.isEmpty()) subtitleFiles.append(Native(track.File));
  return {{"event", "start"},
          {"id", job.Id},
          {"source", Native(job.Task.FileName)},
          {"output", Native(job.ShownName())},
          {"task", taskNumber},
          {"tasks", taskCount},
          // The track choices, in the command line's words.
          {"audio_tracks", AudioTracksChoiceText(job.Task)},
          {"subtitles", SubtitlesChoiceText(job.Task)},
          {"forced_subtitles", job.Task.ForcedSubtitlesOnly},
          {"subtitle_files", subtitleFiles}};
}

// The times arrive in microseconds and are written as fractional seconds, so 1500000 becomes 1.5.
QJsonObject JobProgressEvent(int id, int percent, qint64 currentUs, qint64 totalUs, int fps, int batchPercent) {
  QJsonObject event{{"event", "progress"}, {"id", id}, {"percent", percent}, {"seconds", currentUs / 1e6},
                    {"batch_percent", batchPercent}};
  // A total of zero or less means the length is not known, and then the key is left out rather
  // than written as 0.
  if (totalUs > 0) event.insert("total_seconds", totalUs / 1e6);
  // A negative fps, such as -1 before the first speed report, leaves the key out.
  if (fps >= 0) event.insert("fps", fps);
  return event;
}

QJsonObject JobEndEvent(const TBatchJob& job) {
  QJsonObject event{{"event", "end"},
                    {"id", job.Id},
                    {"source", Native(job.Task.FileName)},
                    {"state", JobStateName(job.State)},
                    {"reason", job.Reason}};
  // Only a kept output is a result; a failed or stopped one's name is its partial file.
  event.insert("output", JobKeptOutput(job) ? Native(job.OutputName) : QString());
  // The partial file is named only when the job has one, even when "output" is empty.
  if (!job.PartialName.isEmpty()) event.insert("partial", Native(job.PartialName));
  return event;
}

// Counts only the five end states; waiting and running jobs are left out of the counts, but
// "tasks" still counts every job. For example, Done, Done and Failed give done 2, failed 1 and 0
// for the rest.
QJsonObject BatchEndEvent(const std::vector<TBatchJob>& jobs, int exitCode) {
  QJsonObject counts;
  for (TJobState state : {TJobState::Done, TJobState::DoneWithWarning, TJobState::Failed, TJobState::Skipped,
                          TJobState::Stopped}) {
    int count = 0;
    // Adding the comparison adds 1 for each job in this state.
    for (const TBatchJob& job : jobs) count += job.State == state;
    counts.insert(JobStateName(state), count);
  }
  return {{"event", "batch-end"}, {"tasks", static_cast<int>(jobs.size())}, {"states", counts}, {"exit", exitCode}};
}

void PrintJsonLine(const QJsonObject& event) {
  // The compact form keeps the whole object free of line breaks, so each event takes exactly one
  // line.
  const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
  // The flush lets a script reading through a pipe get each event as soon as it happens.
  std::fflush(stdout);
}

}  // namespace vc
