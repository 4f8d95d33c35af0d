#pragma once
// One task through the builder and the engine, and the reference command
// line on the same source, for the tests that compare the two.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "core/argument_builder.h"
#include "media_fixture.h"

namespace fixture {

// Runs the reference ffmpeg; "" when it succeeded, else its output.
inline QString ReferenceFfmpeg(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000)) return "ffmpeg did not finish";
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    return QString::fromLocal8Bit(process.readAll()) + " (" + arguments.join(' ') + ")";
  return QString();
}

// Submits the record alone and runs it to its end; "" when it finished,
// else why not. output: the file it wrote.
inline QString ConvertOne(engine::TFFEncoder& encoder, const vc::TCusOutputOptions& record,
                          const vc::TBuildEnvironment& environment, QString& output) {
  encoder.ClearTasks();
  const QString error = vc::SubmitTask(record, encoder, environment);
  if (!error.isEmpty()) return error;
  engine::TOutputOptions options;
  encoder.GetOutputOptions(0, 0, options);
  output = QString::fromStdString(options.FileName);
  const TBatchOutcome outcome = RunBatch(encoder);
  encoder.ClearTasks();
  if (!outcome.AllTerminated || outcome.Tasks.size() != 1) return "no final notice";
  if (!outcome.Tasks[0].Finished || outcome.Tasks[0].Failed)
    return "failed: " + QString::fromStdString(outcome.Tasks[0].ErrorMessage);
  return QString();
}

}  // namespace fixture
