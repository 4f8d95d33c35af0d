#pragma once
// The batch both front ends run: jobs in, one engine task per job, and the
// engine's events turned into queued signals. Engine events are handled on
// the engine's own threads (the output check included) and only posted to
// this object's thread, so a busy GUI thread never holds up a conversion.
//
// Jobs run one after another or several side by side (SetParallel); the
// engine starts the next waiting job in order as one ends.
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "batch/batch_job.h"
#include "batch/batch_run_control.h"
#include "batch/job_error_log.h"
#include "batch/parallel_plan.h"
#include "core/argument_builder.h"
#include "engine/encoder_records.h"

namespace engine {
class TFFEncoder;
}

namespace vc {

class TBatchRunner final : public QObject, public IBatchRunControl {
  Q_OBJECT
 public:
  // The encoder (libraries loaded) must outlive the runner; the runner owns
  // its event handlers while it exists.
  explicit TBatchRunner(engine::TFFEncoder& encoder, QObject* parent = nullptr);
  ~TBatchRunner() override;

  // A new batch: the earlier jobs are forgotten. Not while running.
  void Clear();
  // Its id. A skip reason makes it Skipped at once: it is reported, never run.
  // output: the task's resolved output (resolved here when not given).
  int AddJob(const TCusOutputOptions& task, const QString& skipReason = QString());
  int AddJob(const TCusOutputOptions& task, const TResolvedOutput& output, const QString& skipReason = QString());
  // A job written to outputName (absolute) instead of a fresh numbered
  // name; an existing file there fails the job unless overwrite.
  int AddNamedJob(const TCusOutputOptions& task, const QString& outputName, bool overwrite);
  int AddNamedJob(const TCusOutputOptions& task, const TResolvedOutput& output, const QString& outputName,
                  bool overwrite);
  // AutoParallel or how many jobs run at once; for the next Submit.
  void SetParallel(int requested) { FParallelRequest = requested; }
  // The machine Auto plans for (tests); unset: this one at Submit.
  void SetMachine(const TMachine& machine) { FMachine = machine; FMachineSet = true; }
  // What Submit chose: jobs at once and each scaling encoder's threads.
  const TParallelPlan& Plan() const { return FPlan; }
  // Reserves an output name for every waiting job and hands it to the
  // engine; a job the engine refuses ends Failed with the reason and its
  // reserved file goes. The number of jobs submitted.
  int Submit(const TBuildEnvironment& environment);
  // Starts the submitted jobs; false (every submitted job Failed, nothing
  // left on disk, BatchEnded not emitted) when the engine cannot start.
  bool Start(QString* error = nullptr);
  // Nothing happens while no batch runs.
  void Pause() override;
  void Resume() override;
  // Asks every job to stop and returns; JobEnded and BatchEnded follow.
  void Stop() override;
  // Stops and waits for the engine: on return no partial file is left under
  // an output name. For closing while a batch runs.
  void StopAndWait();
  // Stops one submitted job while the others go on; false when it is not
  // running. One that never reported progress ends Skipped, else Stopped;
  // its output follows the same rule as any stopped job's.
  bool CancelJob(int id);
  bool Running() const { return FRunning; }

  const std::vector<TBatchJob>& Jobs() const { return FJobs; }
  const TBatchJob* Job(int id) const;
  // 0-based place among the submitted jobs (for time estimates); -1 none.
  int SubmittedIndex(int id) const;
  int SubmittedCount() const { return static_cast<int>(FTaskJob.size()); }
  // The submitted jobs' expected lengths (µs, 0 or less unknown), in order.
  std::vector<int64_t> SubmittedExpectedDurations() const;
  int CountIn(TJobState state) const;
  // Jobs that have reported progress and not ended, in submission order:
  // the ones converting now.
  std::vector<int> RunningJobIds() const;
  // Mean of the submitted jobs' percentages.
  int BatchPercent() const;
  // Any thread: where the engine's progress events arrive (tests feed it too).
  void ReportProgress(const engine::TProgressInfo& info);

 signals:
  // Coalesced: at most one delivery pending; the latest values win.
  // fps < 0: no video being encoded. totalUs <= 0: length unknown.
  void JobProgress(int id, int percent, qint64 currentUs, qint64 totalUs, int fps);
  void JobEnded(int id);  // its state and reason are in Job(id)
  void BatchEnded();

 private:
  // The engine's handlers reach the runner through this link; the destructor
  // cuts it, waiting for a handler that is using it.
  struct TEventLink {
    std::mutex Lock;
    TBatchRunner* Runner = nullptr;
  };
  struct TEnded {
    size_t Task;
    TJobState State;
    QString Reason;
    QString PartialName;
    QString OutputName;  // set when a stand-in took the place of the file it replaces
  };
  // Engine threads.
  static void TaskTerminated(const std::shared_ptr<TEventLink>& link, const engine::TTerminateInfo& info);
  // This object's thread.
  void DeliverProgress();
  void JobTerminated(const TEnded& ended);
  void BatchTerminated();
  void FailSubmitted(const QString& reason);
  TBatchJob* JobOfTask(size_t task);

  std::shared_ptr<TEventLink> FLink;
  // The library's own words for a failure, added to the job's reason.
  TJobErrorLog FErrorLog;

  std::mutex FFinalLock;
  bool FFinalNotice = false;  // the engine's last notice of the run was handled

  engine::TFFEncoder& FEncoder;
  std::vector<TBatchJob> FJobs;
  std::vector<size_t> FTaskJob;  // engine task index -> index into FJobs
  // What the engine's threads read during a run; fixed from Start to the end.
  struct TTaskOutput {
    QString OutputName;
    TCusOutputOptions Task;
    QString ReplacedName;  // with --overwrite: what the finished output replaces
    qint64 SourceSize = -1;  // when submitted: a source that grows is still being written
  };
  std::vector<TTaskOutput> FTaskOutputs;
  std::mutex FProgressLock;
  std::vector<engine::TProgressInfo> FLatestProgress;  // TaskIndex -1: nothing new
  bool FProgressPosted = false;
  std::vector<int> FCancelledIds;  // CancelJob during this run
  int FNextId = 1;
  int FParallelRequest = 1;
  TMachine FMachine;
  bool FMachineSet = false;
  TParallelPlan FPlan;
  std::atomic<bool> FRunning{false};
};

}  // namespace vc
