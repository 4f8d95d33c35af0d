/*
 * Turns a parsed video-convert request into a batch and reports on it. Each source file is filled
 * into a record, checked and given an output name, then either printed (dry run) or added to the
 * batch runner as a job. The runner's progress, job-end and batch-end signals then drive a local
 * event loop that writes console lines, JSON events and produced names. TConvertRun holds what the
 * files share: the output folder, the scratch folder, the names taken by -o/--name, the skips that
 * were asked for, and the jobs whose JSON start is already printed. Prepare runs before any source
 * is read, since the probes need the loaded libraries and the build environment needs the scratch
 * path.
 */
#include "convert_run.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <set>

#include "batch/batch_runner.h"
#include "batch/job_admission.h"
#include "console.h"
#include "convert_sources.h"
#include "core/app_folder.h"
#include "core/batch_time_estimate.h"
#include "core/file_name_length.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "core/profile_names.h"
#include "interrupt_signal.h"
#include "json_event_lines.h"
#include "output_name_template.h"
#include "progress_bar_text.h"

namespace vc {

namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// video-convert's side of a batch: the command line's files become jobs of
// the batch runner; its signals become console lines.
class TConvertRun {
 public:
  TConvertRun(const TConvertRequest& request, TConsole& console) : R(request), Console(console) {}

  // Wrapping RunBatch means that under --json a batch-end event carrying the final exit code
  // follows every path, including the early returns where no job was added.
  int Run() {
    const int code = RunBatch();
    if (R.Json) PrintJsonLine(BatchEndEvent(Runner.Jobs(), code));
    return code;
  }

 private:
  int RunBatch() {
    if (!Prepare()) return ExitTaskFailed;
    TConvertSources sources(R, Encoder, OutputFolder);
    // The comma expression prints the message first and then yields ExitTaskFailed.
    if (const QString error = sources.LoadWatermark(); !error.isEmpty()) return Say(error), ExitTaskFailed;
    if (const QString error = sources.LoadSubtitleFile(); !error.isEmpty()) return Say(error), ExitTaskFailed;
    TBuildEnvironment environment;
    environment.TmpFolder = Scratch->path();
    // An interrupt stops the loop from taking more files, and the check after the loop then
    // returns before any job runs.
    for (int i = 0; i < R.Files.size() && !InterruptRequested(); ++i) {
      TCusOutputOptions record;
      // A non-empty result is the reason the file is skipped; the record is still passed on to the
      // runner with that reason.
      QString skip = sources.FillRecord(R.Files[i], record);
      // Resolved once: the checks, the name, the listing and the job read it.
      const TResolvedOutput output = ResolveOutput(record);
      if (skip.isEmpty()) skip = SkipReasonOf(record, output);  // settings the encoder refuses
      bool wanted = false;  // a --no-clobber skip is what was asked for
      // A name is chosen only for files not yet skipped; ChosenName may itself set skip, and set
      // wanted for a --no-clobber skip.
      const QString target = skip.isEmpty() ? ChosenName(record, output, i, skip, wanted) : QString();
      if (!skip.isEmpty()) {
        Say(QStringLiteral("%1: %2").arg(Native(R.Files[i]), skip));
        // wanted adds 0 or 1, so WantedSkips counts only the skips the user asked for, which the
        // final exit check does not treat as failures.
        WantedSkips += wanted;
      } else if (const QString notice = TrackNoticeOf(record, output); !notice.isEmpty()) {
        Say(QStringLiteral("%1: %2").arg(Native(R.Files[i]), notice));  // tracks left out; it still runs
      }
      if (skip.isEmpty() && R.DryRun) {
        TBuildEnvironment named = environment;
        named.OutputFileName = target;
        sources.PrintTexts(record, output, named);
      }
      // In a dry run an accepted file is only printed; skipped files still reach the runner with
      // their reason.
      if (R.DryRun && skip.isEmpty()) continue;
      // An empty target leaves the runner to pick a fresh numbered name.
      if (target.isEmpty()) Runner.AddJob(record, output, skip);
      else Runner.AddNamedJob(record, output, target, R.Overwrite);
    }
    Encoder.Decoder()->CloseFile();
    if (InterruptRequested()) return Say(QStringLiteral("stopped by signal before the conversion began")), ExitInterrupted;
    if (!R.DryRun) RunJobs(environment);
    if (Interrupted) return ExitInterrupted;
    // For example, with three files, one skipped by --no-clobber (WantedSkips 1) and none failed,
    // 0 + 1 > 1 is false, so the exit code is 0; one more failure makes it 1 + 1 > 1, which gives
    // ExitTaskFailed.
    const bool failed = Runner.CountIn(TJobState::Failed) + Runner.CountIn(TJobState::Skipped) > WantedSkips;
    return failed ? ExitTaskFailed : ExitSucceeded;
  }

  // The -o or --name output of record (absolute), or empty for a fresh
  // numbered name; sets skip when the source cannot have it.
  QString ChosenName(const TCusOutputOptions& record, const TResolvedOutput& output, int index, QString& skip,
                     bool& wanted) {
    // Without -o or --name there is no chosen name and the runner numbers the output.
    if (R.OutputName.isEmpty() && R.NameTemplate.isEmpty()) return QString();
    QString name = R.OutputName;
    if (name.isEmpty()) {
      TNameFields fields;
      fields.Name = QFileInfo(record.FileName).completeBaseName();
      fields.Profile = ProfileShortName(R.ProfileRow);
      fields.Ext = output.Ext;
      if (fields.Ext.startsWith(QLatin1Char('.'))) fields.Ext.remove(0, 1);
      // The index is 1-based and counts every position on the command line, skipped sources
      // included.
      fields.Index = index + 1;
      name = ExpandNameTemplate(R.NameTemplate, fields);
      // A long source name is shortened, as in numbered names, so that the
      // file's name fits the file system.
      if (const qsizetype excess = FileNameExcess(QFileInfo(name).fileName())) {
        fields.Name = FittedText(fields.Name, QFile::encodeName(fields.Name).size() - excess);
        name = ExpandNameTemplate(R.NameTemplate, fields);
      }
    }
    // Resolving against the output folder and cleaning the path makes two spellings of one target
    // equal, so TakenNames catches them.
    name = QDir::cleanPath(QDir(OutputFolder).absoluteFilePath(name));
    const QFileInfo target(name);
    const QString shown = Native(name);
    // The checks run in this order: the source itself, a duplicate within this run, --no-clobber
    // (a wanted skip), then an existing file without --overwrite. The folder is made only when all
    // of them pass, and never in a dry run.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(record.FileName).canonicalFilePath())
      skip = QStringLiteral("the output %1 is the source itself; it is never overwritten").arg(shown);
    else if (TakenNames.count(name))
      skip = QStringLiteral("another source of this run is written to %1").arg(shown);
    else if (target.exists() && R.NoClobber)
      skip = QStringLiteral("%1 exists; skipped (--no-clobber)").arg(shown), wanted = true;
    else if (target.exists() && !R.Overwrite)
      skip = QStringLiteral("%1 exists; not overwritten (--overwrite replaces it, --no-clobber skips it)").arg(shown);
    // A folder the name leads into is made, as --output-folder is.
    else if (!R.DryRun && !QDir().mkpath(target.absolutePath()))
      skip = QStringLiteral("cannot create the folder %1").arg(Native(target.absolutePath()));
    // The name is recorded even when this source is skipped, so a later source aimed at the same
    // target is refused too.
    TakenNames.insert(name);
    return skip.isEmpty() ? name : QString();
  }

  void Say(const QString& text) { Console.Line(("video-convert: " + text).toStdString()); }

  bool Prepare() {
    // A relative --output-folder is resolved against the current folder, and an empty one means
    // the current folder itself.
    OutputFolder = QDir(R.OutputFolder.isEmpty() ? QDir::currentPath() : R.OutputFolder).absolutePath();
    if (!R.DryRun && !QDir().mkpath(OutputFolder))
      return Say(QStringLiteral("cannot create the output folder %1").arg(Native(OutputFolder))), false;
    if (!Encoder.LoadLibraries(LibAVFolder().toStdString()))
      return Say("cannot load the media libraries: " + QString::fromStdString(Encoder.LastErrorText())), false;
    Encoder.SetProgressInterval(500);
    // Scaled watermark pictures of this run only; they go with it.
    QDir().mkpath(TmpFolder());
    // The XXXXXX becomes a unique suffix. If that folder cannot be made, the system temporary
    // folder is tried next. The folder is removed when Scratch is destroyed with this object.
    Scratch = std::make_unique<QTemporaryDir>(TmpFolder() + QStringLiteral("convert-XXXXXX"));
    if (!Scratch->isValid()) Scratch = std::make_unique<QTemporaryDir>();
    if (!Scratch->isValid()) return Say("cannot create a scratch folder: " + Scratch->errorString()), false;
    return true;
  }

  void RunJobs(const TBuildEnvironment& environment) {
    Runner.SetParallel(R.Parallel);
    Runner.Submit(environment);
    // Jobs already Failed after Submit are reported here, and Skipped ones only as JSON, since
    // their reason was already printed with Say.
    for (const TBatchJob& job : Runner.Jobs()) {
      if (job.State == TJobState::Failed) ShowEnd(job.Id);
      else if (job.State == TJobState::Skipped && R.Json) PrintJsonLine(JobEndEvent(job));
    }
    // With nothing submitted, no estimate, event loop or progress line is started.
    if (Runner.SubmittedCount() == 0) return;
    Estimate.Start(Runner.SubmittedCount(), Runner.SubmittedExpectedDurations());
    QEventLoop loop;
    // Each connection uses the loop as its context, so it is dropped when the loop goes out of
    // scope at the end of this method.
    QObject::connect(&Runner, &TBatchRunner::JobProgress, &loop,
                     [this](int id, int percent, qint64 current, qint64 total, int fps) {
                       ShowProgress(id, percent, current, total, fps);
                     });
    QObject::connect(&Runner, &TBatchRunner::JobEnded, &loop, [this](int id) { ShowEnd(id); });
    QObject::connect(&Runner, &TBatchRunner::BatchEnded, &loop, &QEventLoop::quit);
    // The signal is only polled, every 50 ms on this thread. Interrupted makes Runner.Stop happen
    // once.
    QTimer interruptCheck;
    QObject::connect(&interruptCheck, &QTimer::timeout, &loop, [this] {
      if (Interrupted || !InterruptRequested()) return;
      Interrupted = true;
      Runner.Stop();
    });
    interruptCheck.start(50);
    QString error;
    // If the runner cannot start, its error is printed and the loop never runs.
    if (Runner.Start(&error)) loop.exec();
    else Say(error);
    Console.EndProgress();
    if (Interrupted) Say(QStringLiteral("stopped by signal; what the stopped tasks wrote is kept as NAME.partial"));
  }

  void ShowProgress(int id, int percent, int64_t current, int64_t total, int fps) {
    const int index = Runner.SubmittedIndex(id);
    Estimate.Progress(index, current, total);
    // ShowStart puts the job's start event ahead of its first progress event.
    if (R.Json) {
      ShowStart(id);
      PrintJsonLine(JobProgressEvent(id, percent, current, total, fps, Runner.BatchPercent()));
    }
    if (R.Quiet) return;
    TProgressLineValues values;
    values.TaskNumber = index + 1;
    values.TaskCount = Runner.SubmittedCount();
    values.Name = ShownFileName(id);
    values.TaskPercent = percent;
    values.Fps = fps;
    std::vector<TOtherRunningTask> others;
    // Every other running job is listed with its own task number and percent, beside the job whose
    // progress arrived.
    for (int other : Runner.RunningJobIds())
      if (other != id) others.push_back({Runner.SubmittedIndex(other) + 1, ShownFileName(other), Runner.Job(other)->Percent});
    values.BatchPercent = Runner.BatchPercent();
    values.TimeLeftUs = Estimate.TimeLeftUs();
    Console.Progress(ProgressLineText(values, others).toStdString());
  }

  QString ShownFileName(int id) const { return QFileInfo(Runner.Job(id)->ShownName()).fileName(); }

  // --json: a job's start, once, before its first other event. It is
  // numbered among all the run's tasks, skipped ones included, as batch-end
  // counts them.
  void ShowStart(int id) {
    // Unsubmitted jobs (index -1) are ignored, and insert returns false for an id already shown,
    // so each start is printed at most once.
    if (!R.Json || Runner.SubmittedIndex(id) < 0 || !StartShown.insert(id).second) return;
    const std::vector<TBatchJob>& jobs = Runner.Jobs();
    for (size_t i = 0; i < jobs.size(); ++i)
      if (jobs[i].Id == id) PrintJsonLine(JobStartEvent(jobs[i], int(i) + 1, int(jobs.size())));
  }

  void ShowEnd(int id) {
    const TBatchJob& job = *Runner.Job(id);
    // Only submitted jobs feed the time estimate.
    if (const int index = Runner.SubmittedIndex(id); index >= 0) Estimate.TaskEnded(index, JobKeptOutput(job));
    if (R.Json) {
      ShowStart(id);
      PrintJsonLine(JobEndEvent(job));
    } else if (JobKeptOutput(job)) {
      // The produced names, one per line (or each ending in a NUL: a name may
      // hold a line end), are standard output's part for scripts.
      std::printf("%s%c", Native(job.OutputName).toLocal8Bit().constData(), R.NullTerminated ? '\0' : '\n');
      std::fflush(stdout);
    }
    if (JobKeptOutput(job)) Console.Line(("done: " + Native(job.OutputName)).toStdString());
    if (job.State == TJobState::DoneWithWarning) Say(QStringLiteral("warning: ") + job.Reason);
    const bool failed = job.State == TJobState::Failed;
    if (failed) Say(QStringLiteral("failed: %1: %2").arg(Native(job.Task.FileName), job.Reason));
    // A partial file exists either for a failed job or for one stopped by a signal.
    if (!job.PartialName.isEmpty())
      Console.Line(((failed ? "failed, what it wrote is kept as: " : "stopped: ") + Native(job.PartialName)).toStdString());
  }

  const TConvertRequest& R;
  TConsole& Console;
  TQtMainThreadBridge Bridge;  // serves the engine's main-thread calls from the event loop
  engine::TFFEncoder Encoder;
  TBatchRunner Runner{Encoder};
  QString OutputFolder;
  std::unique_ptr<QTemporaryDir> Scratch;
  TBatchTimeEstimate Estimate;
  // Set by the interrupt timer and read after the loop to choose exit code 130.
  bool Interrupted = false;
  int WantedSkips = 0;
  std::set<QString> TakenNames;  // -o/--name outputs of this run
  // Ids whose JSON start event is already printed.
  std::set<int> StartShown;
};

}  // namespace

// A fresh TConvertRun per call, so the taken names and counters never carry over between batches.
int RunConvertBatch(const TConvertRequest& request, TConsole& console) { return TConvertRun(request, console).Run(); }

}  // namespace vc
