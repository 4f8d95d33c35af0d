/*
 * Turns added jobs into engine tasks and the engine's events into job states. AddJob and
 * AddNamedJob fill FJobs. Submit reserves each waiting job's output name in job order, hands the
 * job to the engine, and records FTaskJob and FTaskOutputs side by side, so an engine task index
 * is a position in both. Start launches the engine. Its threads call ReportProgress and
 * TaskTerminated, which store or judge results and post them with queued calls to DeliverProgress,
 * JobTerminated and BatchTerminated, so job states change only on this object's thread. FLink's
 * mutex and Runner pointer let the destructor cut off a handler that may be running.
 */
#include "batch/batch_runner.h"

#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <exception>

#include "batch/output_name_reservation.h"
#include "batch/output_policy.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace vc {

// FLink is a shared_ptr that each handler lambda copies, so the link stays alive for a handler
// that is still running even after the runner is gone.
TBatchRunner::TBatchRunner(engine::TFFEncoder& encoder, QObject* parent)
    : QObject(parent), FLink(std::make_shared<TEventLink>()), FEncoder(encoder) {
  FLink->Runner = this;
  // Handlers run where the engine raises them; they only post to this thread.
  FEncoder.SetTriggerEventInMainThread(false);
  // An ended task is freed by the engine's notice thread, not by the GUI
  // thread at the batch's end.
  FEncoder.SetFreeTaskOnTerminate(true);
  // The link's lock keeps the destructor from clearing Runner during the call. A null info, or a
  // link that has been cut, is dropped.
  FEncoder.SetOnProgress([link = FLink](engine::TObject*, engine::PProgressInfo info) {
    std::lock_guard<std::mutex> lock(link->Lock);
    if (!info || !link->Runner) return;
    // Raised on the job's own worker: what this thread logs is this job's.
    link->Runner->FErrorLog.TieThreadToJob(info->TaskIndex);
    link->Runner->ReportProgress(*info);
  });
  FEncoder.SetOnTerminate(
      [link = FLink](engine::TObject*, const engine::TTerminateInfo& info) { TaskTerminated(link, info); });
}

TBatchRunner::~TBatchRunner() {
  StopAndWait();
  // Submitted but never started: their reserved names are no results.
  if (!FRunning && std::any_of(FJobs.begin(), FJobs.end(), [](const TBatchJob& job) { return job.State == TJobState::Running; }))
    FailSubmitted(QString());
  // The handlers are removed before Runner is cleared. A handler already running holds its own
  // copy of the link, and taking the lock below waits for it to finish.
  FEncoder.SetOnProgress(nullptr);
  FEncoder.SetOnTerminate(nullptr);
  std::lock_guard<std::mutex> lock(FLink->Lock);
  FLink->Runner = nullptr;
}

// Ignored while running, because the engine threads read FTaskOutputs and FTaskJob indexes FJobs.
// FNextId is not reset, so ids are never reused across batches.
void TBatchRunner::Clear() {
  if (FRunning) return;
  FJobs.clear();
  FTaskJob.clear();
  FTaskOutputs.clear();
}

int TBatchRunner::AddJob(const TCusOutputOptions& task, const QString& skipReason) {
  return AddJob(task, ResolveOutput(task), skipReason);
}

int TBatchRunner::AddJob(const TCusOutputOptions& task, const TResolvedOutput& output, const QString& skipReason) {
  TBatchJob job;
  // Ids start at 1, so the default Id of 0 never names an added job.
  job.Id = FNextId++;
  job.Task = task;
  job.Output = output;
  if (!skipReason.isEmpty()) {
    job.State = TJobState::Skipped;
    job.Reason = skipReason;
  }
  FJobs.push_back(job);
  return job.Id;
}

int TBatchRunner::AddNamedJob(const TCusOutputOptions& task, const QString& outputName, bool overwrite) {
  return AddNamedJob(task, ResolveOutput(task), outputName, overwrite);
}

int TBatchRunner::AddNamedJob(const TCusOutputOptions& task, const TResolvedOutput& output, const QString& outputName,
                              bool overwrite) {
  // Added without a skip reason, so a named job always starts Waiting; back() is the job AddJob
  // just pushed.
  const int id = AddJob(task, output);
  FJobs.back().RequestedName = outputName;
  FJobs.back().Overwrite = overwrite;
  return id;
}

int TBatchRunner::Submit(const TBuildEnvironment& environment) {
  // Returns 0 while running. Otherwise it drops the engine tasks and the task-to-job maps of any
  // earlier submission.
  if (FRunning) return 0;
  FEncoder.ClearTasks();
  FTaskJob.clear();
  FTaskOutputs.clear();
  std::vector<TResolvedOutput> waiting;
  for (const TBatchJob& job : FJobs)
    if (job.State == TJobState::Waiting) waiting.push_back(job.Output);
  // The plan covers only the waiting jobs' outputs, for the machine given by SetMachine or, when
  // none was set, the current one.
  FPlan = PlanParallel(waiting, FParallelRequest, FMachineSet ? FMachine : TMachine::Current());
  TBuildEnvironment shared = environment;
  shared.ThreadsPerTask = FPlan.ThreadsPerTask;
  const TThreadShare share = ThreadShareOf(shared);
  // Every name is taken here, in the jobs' order, before any job starts: a
  // parallel run gives the names a sequential one would.
  for (size_t i = 0; i < FJobs.size(); ++i) {
    TBatchJob& job = FJobs[i];
    if (job.State != TJobState::Waiting) continue;
    QString error;
    ShareThreads(job.Output, share);
    const QString suffix = job.Output.Ext;
    const QFileInfo requested(job.RequestedName);
    if (!job.RequestedName.isEmpty() && job.Overwrite && requested.isFile() && !requested.isSymLink()) {
      job.ReplacedName = job.RequestedName;
      job.OutputName = ReserveStandIn(job.RequestedName, &error);
    } else {
      job.OutputName = job.RequestedName.isEmpty()
                           ? ReserveOutputName(job.Task.OutputFolder, job.Task.FileName, suffix, &error)
                           : ClaimOutputName(job.RequestedName, job.Overwrite, &error);
    }
    // An empty name means the reservation failed. The job ends Failed with that error, is never
    // submitted and takes no engine task index.
    if (job.OutputName.isEmpty()) {
      job.State = TJobState::Failed;
      job.Reason = error;
      continue;
    }
    // The source's size at submission; TaskTerminated compares it with the size at the end to tell
    // whether the source grew.
    const qint64 sourceSize = QFileInfo(job.Task.FileName).size();
    TBuildEnvironment named = shared;
    named.OutputFileName = job.OutputName;
    // Cleared before each submission, so a refusal's reason carries only the lines logged while
    // this task was opening.
    FErrorLog.Clear();
    error = SubmitTask(job.Task, job.Output, FEncoder, named);
    if (!error.isEmpty()) {
      DiscardPartialOutput(job.OutputName);
      job.State = TJobState::Failed;
      job.Reason = ReasonWithLibraryLines(error.trimmed(), FErrorLog.Take());
      continue;
    }
    job.State = TJobState::Running;
    job.Percent = 0;
    // Pushed together with FTaskOutputs, so the engine's task index picks the same position in
    // both vectors.
    FTaskJob.push_back(i);
    FTaskOutputs.push_back({job.OutputName, job.Task, job.ReplacedName, sourceSize});
  }
  return SubmittedCount();
}

void TBatchRunner::FailSubmitted(const QString& reason) {
  // Every submitted job ends Failed with reason, whatever state it has reached, and its reserved
  // file is discarded. Both Start's failure and the destructor use this.
  FEncoder.ClearTasks();  // closes the outputs the engine opened
  for (size_t task = 0; task < FTaskJob.size(); ++task) {
    TBatchJob& job = FJobs[FTaskJob[task]];
    DiscardPartialOutput(job.OutputName);
    job.State = TJobState::Failed;
    job.Reason = reason;
  }
}

bool TBatchRunner::Start(QString* error) {
  // Refused while a batch runs or when nothing was submitted. The progress slots and the
  // final-notice flag are reset before FRunning is set, so this run's handlers start from fresh
  // state.
  if (FRunning || FTaskJob.empty()) return false;
  {
    std::lock_guard<std::mutex> lock(FProgressLock);
    FLatestProgress.assign(FTaskJob.size(), engine::TProgressInfo());
    FProgressPosted = false;
  }
  {
    std::lock_guard<std::mutex> lock(FFinalLock);
    FFinalNotice = false;
  }
  FErrorLog.Clear();  // lines of the probing and of the submitted tasks' opening
  FCancelledIds.clear();
  FRunning = true;
  try {
    // Clamped to 1..SubmittedCount, which is at least 1 here. A plan of 4 jobs with 2 submitted
    // starts 2; a plan of 0 starts 1.
    FEncoder.StartTask(std::clamp(FPlan.Jobs, 1, SubmittedCount()));
  } catch (const std::exception& failure) {
    FRunning = false;
    // The engine's own error text is preferred over the exception's message.
    const std::string text = FEncoder.LastErrorText().empty() ? failure.what() : FEncoder.LastErrorText();
    FailSubmitted(QString::fromStdString(text));
    if (error) *error = QString::fromStdString(text);
    return false;
  }
  return true;
}

void TBatchRunner::Pause() {
  if (FRunning) FEncoder.Pause();
}

void TBatchRunner::Resume() {
  if (FRunning) FEncoder.Resume();
}

void TBatchRunner::Stop() {
  if (FRunning) FEncoder.Stop(false);
}

void TBatchRunner::StopAndWait() {
  if (!FRunning) return;
  // Polls at most 6000 rounds (waited advances 5 per round up to 30000). The lock is released
  // around CheckSynchronize so TaskTerminated can set FFinalNotice. Because FRunning is cleared
  // here, the BatchTerminated posted later returns without emitting BatchEnded.
  FEncoder.Stop(true);
  // The notices of the stopped jobs are still on their way: every failed or
  // stopped job's file has left its name once the final one was handled.
  std::unique_lock<std::mutex> lock(FFinalLock);
  for (int waited = 0; !FFinalNotice && waited < 30000; waited += 5) {
    lock.unlock();
    engine::CheckSynchronize(5);  // a log line may wait for this thread
    lock.lock();
  }
  lock.unlock();
  FRunning = false;
  FEncoder.ClearTasks();
}

bool TBatchRunner::CancelJob(int id) {
  const TBatchJob* job = Job(id);
  const int task = SubmittedIndex(id);
  // Only a Running job with an engine task index, while a batch runs. Its id is recorded so that
  // JobTerminated can tell this cancel apart from a whole-batch Stop.
  if (!FRunning || !job || job->State != TJobState::Running || task < 0) return false;
  FCancelledIds.push_back(id);
  FEncoder.StopTask(task);
  return true;
}

const TBatchJob* TBatchRunner::Job(int id) const {
  // The returned pointer points into FJobs, so AddJob's push_back or Clear invalidates it.
  const auto found = std::find_if(FJobs.begin(), FJobs.end(), [id](const TBatchJob& job) { return job.Id == id; });
  return found == FJobs.end() ? nullptr : &*found;
}

int TBatchRunner::SubmittedIndex(int id) const {
  for (size_t task = 0; task < FTaskJob.size(); ++task)
    if (FJobs[FTaskJob[task]].Id == id) return static_cast<int>(task);
  return -1;
}

std::vector<int64_t> TBatchRunner::SubmittedExpectedDurations() const {
  std::vector<int64_t> totals;
  for (size_t index : FTaskJob) totals.push_back(ExpectedOutputDuration(FJobs[index].Task));
  return totals;
}

int TBatchRunner::CountIn(TJobState state) const {
  return static_cast<int>(
      std::count_if(FJobs.begin(), FJobs.end(), [state](const TBatchJob& job) { return job.State == state; }));
}

std::vector<int> TBatchRunner::RunningJobIds() const {
  std::vector<int> ids;
  // Started is set only by DeliverProgress, so submitted jobs that are still waiting for a worker
  // are left out.
  for (size_t index : FTaskJob)
    if (FJobs[index].State == TJobState::Running && FJobs[index].Started) ids.push_back(FJobs[index].Id);
  return ids;
}

int TBatchRunner::BatchPercent() const {
  if (FTaskJob.empty()) return 0;
  int sum = 0;
  for (size_t index : FTaskJob) sum += FJobs[index].Percent;
  // Integer mean over all submitted jobs, ended ones included. Percents 100, 50 and 0 give 50; 100
  // and 99 give 99.
  return sum / static_cast<int>(FTaskJob.size());
}

TBatchJob* TBatchRunner::JobOfTask(size_t task) {
  return task < FTaskJob.size() ? &FJobs[FTaskJob[task]] : nullptr;
}

// --- engine threads -----------------------------------------------------------

void TBatchRunner::ReportProgress(const engine::TProgressInfo& info) {
  std::lock_guard<std::mutex> lock(FProgressLock);
  // Indexes outside the slots Start sized are dropped, including any report that arrives before
  // Start.
  if (info.TaskIndex < 0 || static_cast<size_t>(info.TaskIndex) >= FLatestProgress.size()) return;
  FLatestProgress[static_cast<size_t>(info.TaskIndex)] = info;
  // A later report overwrites the slot. Only the first report since the last delivery posts
  // DeliverProgress, so a burst of reports costs one queued call.
  if (FProgressPosted) return;
  FProgressPosted = true;
  QMetaObject::invokeMethod(this, &TBatchRunner::DeliverProgress, Qt::QueuedConnection);
}

void TBatchRunner::TaskTerminated(const std::shared_ptr<TEventLink>& link, const engine::TTerminateInfo& info) {
  std::unique_lock<std::mutex> lock(link->Lock);
  TBatchRunner* runner = link->Runner;
  if (!runner) return;
  // A negative index is the engine's end-of-run notice. It sets FFinalNotice for StopAndWait and
  // posts BatchTerminated.
  if (info.TaskIndex < 0) {
    {
      std::lock_guard<std::mutex> final(runner->FFinalLock);
      runner->FFinalNotice = true;
    }
    QMetaObject::invokeMethod(runner, &TBatchRunner::BatchTerminated, Qt::QueuedConnection);
    return;
  }
  const size_t task = static_cast<size_t>(info.TaskIndex);
  if (task >= runner->FTaskOutputs.size()) return;
  // Copied, and the job's library lines taken, while the link is still locked.
  const TTaskOutput output = runner->FTaskOutputs[task];
  const QStringList libraryLines = runner->FErrorLog.TakeForJob(info.TaskIndex);
  // Opening and measuring the output happens here, off the GUI thread, and
  // without the link: the other jobs' progress must not wait for it.
  lock.unlock();
  // Stopped is the default: a notice that is neither Finished nor Failed is a stop.
  TEnded ended{task, TJobState::Stopped, QString(), QString(), QString()};
  if (info.Finished) {
    TOutputVerdict verdict = JudgeFinishedOutput(output.OutputName, output.Task);
    TSourceFindings findings;
    findings.DamagedPackets = info.DamagedPackets;
    findings.FirstDamageUs = info.FirstDamageUs;
    findings.LastDamageUs = info.LastDamageUs;
    // Grew holds only when the source is larger now than it was at submission.
    findings.Grew = output.SourceSize >= 0 && QFileInfo(output.Task.FileName).size() > output.SourceSize;
    // The source findings can change the verdict, and they name the file the user knows the output
    // by.
    AddSourceFindings(verdict, findings, output.ReplacedName.isEmpty() ? output.OutputName : output.ReplacedName);
    ended.State = verdict.State;
    ended.Reason = verdict.Reason;
  } else if (info.Failed) {
    ended.State = TJobState::Failed;
    ended.Reason = ReasonWithLibraryLines(QString::fromStdString(info.ErrorMessage).trimmed(), libraryLines);
  }
  const bool kept = ended.State == TJobState::Done || ended.State == TJobState::DoneWithWarning;
  if (kept && !output.ReplacedName.isEmpty()) {
    QString error;
    if (ReplaceWithStandIn(output.OutputName, output.ReplacedName, &error)) {
      ended.OutputName = output.ReplacedName;
    } else {
      ended.State = TJobState::Failed;
      ended.Reason = error;
    }
  }
  // Uses the state after any replacement failure. A disk-full failure takes DiscardOnFullDisk's
  // text as its reason; any other end that is not kept records in PartialName where its partial
  // output went.
  if (ended.State == TJobState::Failed && SaysDiskFull(ended.Reason))
    ended.Reason = DiscardOnFullDisk(output.OutputName, output.ReplacedName);
  else if (ended.State != TJobState::Done && ended.State != TJobState::DoneWithWarning)
    ended.PartialName = DiscardPartialOutput(output.OutputName, output.ReplacedName);
  // Locked again before Runner is read, since the destructor may have cut the link while it was
  // unlocked; in that case the result is dropped.
  lock.lock();
  if (link->Runner)
    QMetaObject::invokeMethod(link->Runner, [runner = link->Runner, ended] { runner->JobTerminated(ended); },
                              Qt::QueuedConnection);
}

// --- this object's thread -----------------------------------------------------

void TBatchRunner::DeliverProgress() {
  std::vector<engine::TProgressInfo> latest;
  {
    std::lock_guard<std::mutex> lock(FProgressLock);
    // Clearing the flag and marking every slot -1 under the lock lets the next report post again
    // and keeps a report from being delivered twice. Signals are emitted after the lock is
    // released.
    FProgressPosted = false;
    latest = FLatestProgress;
    for (engine::TProgressInfo& info : FLatestProgress) info.TaskIndex = -1;
  }
  for (const engine::TProgressInfo& info : latest) {
    if (info.TaskIndex < 0) continue;
    TBatchJob* job = JobOfTask(static_cast<size_t>(info.TaskIndex));
    // A report that reaches a job after it ended is ignored, so the job is not reopened.
    if (!job || job->State != TJobState::Running) continue;
    job->Started = true;
    job->Fps = info.CurrentFPS;
    // Example: a total of 60,000,000 µs and a current position of 15,000,000 give 25. A position
    // past the total clamps to 100.
    const int64_t total = info.TotalDuration > 0 ? info.TotalDuration : ExpectedOutputDuration(job->Task);
    // Unknown length: no share can be told until the end.
    job->Percent = total > 0 ? static_cast<int>(std::clamp<int64_t>(info.CurrentDuration * 100 / total, 0, 100)) : 0;
    emit JobProgress(job->Id, job->Percent, info.CurrentDuration, total, info.CurrentFPS);
  }
}

void TBatchRunner::JobTerminated(const TEnded& ended) {
  TBatchJob* job = JobOfTask(ended.Task);
  // Jobs that are no longer Running, such as those FailSubmitted has already failed, are left
  // alone.
  if (!job || job->State != TJobState::Running) return;
  job->State = ended.State;
  job->Reason = ended.Reason;
  // Cancelled on its own before it got going: it was never converted.
  if (job->State == TJobState::Stopped && !job->Started &&
      std::find(FCancelledIds.begin(), FCancelledIds.end(), job->Id) != FCancelledIds.end())
    job->State = TJobState::Skipped;
  job->PartialName = ended.PartialName;
  if (!ended.OutputName.isEmpty()) job->OutputName = ended.OutputName;
  if (JobKeptOutput(*job)) job->Percent = 100;
  emit JobEnded(job->Id);
}

void TBatchRunner::BatchTerminated() {
  // Returns at once when StopAndWait has already ended the run.
  if (!FRunning) return;
  FRunning = false;
  FEncoder.ClearTasks();
  emit BatchEnded();
}

}  // namespace vc
