#pragma once
// video-convert --json: one JSON object per line on standard output for
// each event of the batch, for scripts that follow a run.
#include <QJsonObject>

#include "batch/batch_job.h"

namespace vc {

// "done", "warning", "failed", "skipped", "stopped" ("waiting", "running").
QString JobStateName(TJobState state);

QJsonObject JobStartEvent(const TBatchJob& job, int taskNumber, int taskCount);
QJsonObject JobProgressEvent(int id, int percent, qint64 currentUs, qint64 totalUs, int fps, int batchPercent);
QJsonObject JobEndEvent(const TBatchJob& job);
QJsonObject BatchEndEvent(const std::vector<TBatchJob>& jobs, int exitCode);

// The object as one compact line on standard output, flushed.
void PrintJsonLine(const QJsonObject& event);

}  // namespace vc
