#include "convert_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "console.h"
#include "core/app_folder.h"
#include "core/argument_builder.h"
#include "core/source_orientation.h"
#include "core/batch_time_estimate.h"
#include "batch/output_check.h"
#include "core/profile_names.h"
#include "core/refused_settings.h"
#include "batch/source_probe.h"
#include "core/time_text.h"
#include "core/watermark_offset.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"
#include "interrupt_signal.h"
#include "progress_bar_text.h"

namespace vc {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// ".../name_new001.ext" → ".../name_new002.ext".
QString NextNumberedName(const QString& name) {
  const QFileInfo info(name);
  const QString base = info.completeBaseName();
  const int cut = base.lastIndexOf(QStringLiteral("_new"));
  const int number = base.mid(cut + 4).toInt() + 1;
  return info.path() + QLatin1Char('/') + base.left(cut) + QStringLiteral("_new") +
         QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + QLatin1Char('.') + info.suffix();
}

class TBatch {
 public:
  TBatch(const TConvertRequest& request, TConsole& console) : R(request), Console(console) {}

  int Run() {
    if (!PrepareFolders()) return ExitTaskFailed;
    if (!Encoder.LoadLibraries(LibAVFolder().toStdString())) {
      Say(QStringLiteral("cannot load the media libraries: ") + QString::fromStdString(Encoder.LastErrorText()));
      return ExitTaskFailed;
    }
    Encoder.SetProgressInterval(500);
    for (int i = 0; i < R.Files.size() && !InterruptRequested(); ++i) AddFile(R.Files[i]);
    Encoder.Decoder()->CloseFile();
    if (InterruptRequested()) {
      std::vector<QString> outputs;
      for (int i = 0; i < Encoder.TasksCount(); ++i) outputs.push_back(OutputOf(i));
      Encoder.ClearTasks();  // closes the opened outputs, which got nothing yet
      for (const QString& output : outputs)
        if (!output.isEmpty()) QFile::remove(output);
      Say(QStringLiteral("stopped by signal before the conversion began"));
      return ExitInterrupted;
    }
    if (!R.DryRun && !Records.empty()) RunTasks();
    if (Interrupted) return ExitInterrupted;
    return Failures > 0 ? ExitTaskFailed : ExitSucceeded;
  }

 private:
  void Say(const QString& text) { Console.Line(("video-convert: " + text).toStdString()); }
  void Fail(const QString& text) {
    Say(text);
    ++Failures;
  }

  bool PrepareFolders() {
    OutputFolder = QDir(R.OutputFolder.isEmpty() ? QDir::currentPath() : R.OutputFolder).absolutePath();
    if (!R.DryRun && !QDir().mkpath(OutputFolder)) {
      Say(QStringLiteral("cannot create the output folder %1").arg(Native(OutputFolder)));
      return false;
    }
    if (R.Settings.WatermarkActive) {
      Watermark = QImage(R.Settings.WatermarkFile);
      if (Watermark.isNull()) {
        Say(QStringLiteral("cannot read the watermark picture %1").arg(Native(R.Settings.WatermarkFile)));
        return false;
      }
    }
    // Scaled watermark pictures of this run only; they go with it.
    QDir().mkpath(TmpFolder());
    Scratch = std::make_unique<QTemporaryDir>(TmpFolder() + QStringLiteral("convert-XXXXXX"));
    if (!Scratch->isValid()) Scratch = std::make_unique<QTemporaryDir>();
    if (!Scratch->isValid()) {
      Say(QStringLiteral("cannot create a scratch folder: ") + Scratch->errorString());
      return false;
    }
    return true;
  }

  bool FillRecord(const QString& file, TCusOutputOptions& record) {
    const QFileInfo info(file);
    if (!info.exists()) {
      Fail(QStringLiteral("%1: no such file").arg(Native(file)));
      return false;
    }
    if (!info.isFile() || !info.isReadable()) {
      Fail(QStringLiteral("%1: not a readable file").arg(Native(file)));
      return false;
    }
    record = R.Settings;
    record.FileName = info.absoluteFilePath();
    record.OutputFolder = WithTrailingSlash(OutputFolder);
    record.Valid = true;
    record.SettingsSaved = true;
    engine::TFFDecoder& decoder = *Encoder.Decoder();
    const TSourceProbe probe = ProbeSourceInto(decoder, record);
    const bool audioProfile = IsAudioOnlyKey(ProfileField(R.ProfileRow, 1));
    if (!probe.Opened || (!probe.HasVideo && !probe.HasAudio)) {
      Fail(QStringLiteral("%1: not a media file that can be converted").arg(Native(file)));
      return false;
    }
    if (probe.Picture) {
      Fail(QStringLiteral("%1: a single picture, not a video").arg(Native(file)));
      return false;
    }
    if (!probe.HasVideo && !audioProfile) {
      Fail(QStringLiteral("%1: no video stream; an audio profile converts it (see --list-profiles)").arg(Native(file)));
      return false;
    }
    if (!probe.HasAudio && audioProfile) {
      Fail(QStringLiteral("%1: no audio stream for the audio profile %2").arg(Native(file), ProfileShortName(R.ProfileRow)));
      return false;
    }
    if (R.Clip && !SetClip(file, probe, record)) return false;
    if (record.WatermarkActive) {
      TWatermarkPlacement placement;
      placement.Active = true;
      const QSize upright = UprightSourceSize(record);  // the engine stands the picture upright first
      placement.SourceWidth = upright.width();
      placement.SourceHeight = upright.height();
      placement.PictureWidth = Watermark.width();
      placement.PictureHeight = Watermark.height();
      placement.Scale = record.WatermarkScale;
      placement.Position = record.WatermarkPosition;
      placement.MarginX = record.WatermarkMarginX;
      placement.MarginY = record.WatermarkMarginY;
      const QPoint offset = ComputeWatermarkOffset(placement);
      record.WatermarkX = offset.x();
      record.WatermarkY = offset.y();
    }
    return true;
  }

  bool SetClip(const QString& file, const TSourceProbe& probe, TCusOutputOptions& record) {
    const int64_t duration = record.SrcDuration;
    if (duration > 0 && R.ClipStart >= duration) {
      Fail(QStringLiteral("%1: the clip starts at or after the end of the source (%2)")
               .arg(Native(file), FormatTime(duration)));
      return false;
    }
    int64_t end = R.ClipEnd;
    if (end == NoTime || (duration > 0 && end > duration)) end = duration;
    if (end <= R.ClipStart) {
      Fail(QStringLiteral("%1: the source's length is unknown; give the clip an end").arg(Native(file)));
      return false;
    }
    record.CutEnabled = record.CutChecked = true;
    record.ClipStart = R.ClipStart;
    record.ClipEnd = end;
    record.ClipSeek = R.ClipStart > 0 ? KeyFrameAtOrBefore(*Encoder.Decoder(), R.ClipStart) : 0;
    record.ClipOutputStart = ClipOutputStartOf(record.ClipStart, probe.FirstPTS);
    return true;
  }

  void AddFile(const QString& file) {
    TCusOutputOptions record;
    if (!FillRecord(file, record)) return;
    Encoder.Decoder()->CloseFile();
    // A setting the encoder would refuse is told now, not as a failed run.
    if (const QStringList refused = RefusedSettingReasons(record); !refused.isEmpty()) {
      Fail(QStringLiteral("%1: %2").arg(Native(file), refused.join(QLatin1Char(' '))));
      return;
    }
    TBuildEnvironment environment;
    environment.Encoder = &Encoder;
    environment.TmpFolder = Scratch->path();
    if (R.DryRun) {
      PrintTexts(record, environment);
      return;
    }
    const QString error = SubmitTask(record, Encoder, environment);
    if (!error.isEmpty()) {
      Fail(QStringLiteral("%1: %2").arg(Native(file), error.trimmed()));
      return;
    }
    Records.push_back(record);
  }

  void PrintTexts(const TCusOutputOptions& record, const TBuildEnvironment& environment) {
    const engine::TInputOptions input = BuildInputOptions(record);
    const engine::TOutputOptions output = BuildOutputOptions(record, environment);
    QString name = QString::fromStdString(output.FileName);
    // No encoder holds the earlier names of a dry run: two sources of one
    // base name must still not be shown the same output.
    while (DryRunNames.count(name)) {
      do name = NextNumberedName(name);
      while (QFileInfo::exists(name));
    }
    DryRunNames.insert(name);
    ++DryRunCount;
    std::printf("task %d\n  input file:    %s\n  input options:%s\n  output file:   %s\n  output options:%s\n",
                DryRunCount, input.FileName.c_str(), input.Options.c_str(), name.toStdString().c_str(),
                output.Options.c_str());
    std::fflush(stdout);
  }

  void RunTasks() {
    const int count = Encoder.TasksCount();
    Started.assign(static_cast<size_t>(count), false);
    Percents.assign(static_cast<size_t>(count), 0);
    std::vector<int64_t> totals;
    for (const TCusOutputOptions& record : Records) totals.push_back(ExpectedOutputDuration(record));
    Estimate.Start(count, totals);
    bool finished = false;
    Encoder.SetOnStart([this](engine::TObject*, int index) {
      if (index >= 0 && index < int(Started.size())) Started[size_t(index)] = true;
    });
    Encoder.SetOnProgress([this](engine::TObject*, engine::PProgressInfo info) { Progress(*info); });
    Encoder.SetOnTerminate([this, &finished](engine::TObject*, const engine::TTerminateInfo& info) {
      if (info.TaskIndex < 0) finished = true;
      else Terminated(info);
    });
    try {
      Encoder.StartTask(1);
    } catch (const std::exception& error) {
      Fail(QString::fromStdString(Encoder.LastErrorText().empty() ? error.what() : Encoder.LastErrorText()));
      finished = true;
    }
    while (!finished) {
      engine::CheckSynchronize(50);
      if (!Interrupted && InterruptRequested()) {
        Interrupted = true;
        Encoder.Stop(false);
      }
    }
    Console.EndProgress();
    Encoder.SetOnStart(nullptr);
    Encoder.SetOnProgress(nullptr);
    Encoder.SetOnTerminate(nullptr);
    std::vector<QString> outputs;
    for (int i = 0; i < count; ++i) outputs.push_back(OutputOf(i));
    Encoder.ClearTasks();  // closes every output file
    for (int i = 0; i < count; ++i)
      if (!Started[size_t(i)] && !outputs[size_t(i)].isEmpty()) QFile::remove(outputs[size_t(i)]);
    if (Interrupted) Say(QStringLiteral("stopped by signal; the task that was running ends where it got to"));
  }

  QString OutputOf(int index) const {
    engine::TOutputOptions output;
    Encoder.GetOutputOptions(index, 0, output);
    return QString::fromStdString(output.FileName);
  }

  void Progress(const engine::TProgressInfo& info) {
    const int index = info.TaskIndex;
    if (index < 0 || index >= int(Percents.size())) return;
    const int64_t percent = info.TotalDuration <= 0 ? 0 : info.CurrentDuration * 100 / info.TotalDuration;
    Percents[size_t(index)] = int(std::clamp<int64_t>(percent, 0, 100));
    Estimate.Progress(index, info.CurrentDuration, info.TotalDuration);
    if (R.Quiet) return;
    TProgressLineValues values;
    values.TaskNumber = index + 1;
    values.TaskCount = int(Percents.size());
    values.Name = QFileInfo(OutputOf(index)).fileName();
    values.TaskPercent = Percents[size_t(index)];
    values.Fps = info.CurrentFPS;
    values.BatchPercent = BatchPercent();
    values.TimeLeftUs = Estimate.TimeLeftUs();
    Console.Progress(ProgressLineText(values).toStdString());
  }

  int BatchPercent() const {
    if (Percents.empty()) return 0;
    int sum = 0;
    for (int percent : Percents) sum += percent;
    return sum / int(Percents.size());
  }

  void Terminated(const engine::TTerminateInfo& info) {
    const int index = info.TaskIndex;
    if (index >= int(Records.size())) return;
    const TCusOutputOptions& record = Records[size_t(index)];
    const QString output = OutputOf(index);
    if (info.Finished) {
      const TOutputCheck check = CheckTaskOutput(output, ExpectedOutputDuration(record));
      Estimate.TaskEnded(index, check.Ok);
      if (check.Ok) {
        Percents[size_t(index)] = 100;
        Console.Line(("done: " + Native(output)).toStdString());
      } else {
        TaskFailed(record, output, check.Reason);
      }
    } else if (info.Failed) {
      Estimate.TaskEnded(index, false);
      TaskFailed(record, output, QString::fromStdString(info.ErrorMessage));
    } else {
      Estimate.TaskEnded(index, false);
      if (Started[size_t(index)]) Console.Line(("stopped: " + Native(output)).toStdString());
    }
  }

  void TaskFailed(const TCusOutputOptions& record, const QString& output, const QString& reason) {
    Fail(QStringLiteral("%1: %2").arg(Native(record.FileName), reason));
    // What a failed task wrote is no usable file; the name is always a
    // fresh one of ours, never a file the user had.
    if (!output.isEmpty() && QFileInfo::exists(output)) QFile::remove(output);
  }

  const TConvertRequest& R;
  TConsole& Console;
  engine::TFFEncoder Encoder;
  QString OutputFolder;
  QImage Watermark;
  std::unique_ptr<QTemporaryDir> Scratch;
  std::vector<TCusOutputOptions> Records;
  std::vector<bool> Started;
  std::vector<int> Percents;
  TBatchTimeEstimate Estimate;
  std::set<QString> DryRunNames;
  int DryRunCount = 0;
  int Failures = 0;
  bool Interrupted = false;
};

}  // namespace

int RunConvertBatch(const TConvertRequest& request, TConsole& console) { return TBatch(request, console).Run(); }

}  // namespace vc
