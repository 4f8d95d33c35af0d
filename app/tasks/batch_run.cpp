/*
 * Runs a conversion batch for the window. StartConversion turns checked rows into runner jobs,
 * asks for confirmation with the names, skip reasons and track notices, then submits and starts
 * the runner. After a successful start it requests the window lock and shows the progress window.
 * The runner's signals come back through ShowJobProgress, ShowJobEnd and ShowBatchEnd to the rows,
 * the progress view and a desktop notice. The runner is held by unique_ptr while the rows and the
 * progress view are QObject children, and the destructor deletes the progress view first.
 * MayCloseWindow asks before closing over a running batch.
 */
#include "tasks/batch_run.h"

#include <QFileInfo>
#include <algorithm>

#include "batch/batch_runner.h"
#include "batch/job_admission.h"
#include "batch/job_texts.h"
#include "core/message_texts.h"
#include "core/output_plan.h"
#include "desktop/system_desktop.h"
#include "progress/batch_progress_view.h"
#include "progress/frm_press.h"
#include "tasks/batch_list_states.h"
#include "tasks/batch_rows.h"
#include "tasks/confirm_text.h"
#include "tasks/parallel_choice.h"
#include "tasks/task_columns.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/window_prompts.h"

namespace vc {

TBatchRun::TBatchRun(TLinks links, QObject* parent)
    : QObject(parent),
      FLinks(std::move(links)),
      FRunner(std::make_unique<TBatchRunner>(*FLinks.FFEncoderDo)),
      FRows(new TBatchRows(*FLinks.Tasks, *FLinks.Source, *FRunner, this)),
      FProgress(new TBatchProgressView(*FLinks.FFEncoderDo, *FRunner, this)) {
  // SetDesktop(nullptr) installs the system desktop, so the handlers here can use FDesktop without
  // a null check.
  SetDesktop(nullptr);
  // The unlock is paired with the LockRequested emitted after a successful start.
  connect(FProgress, &TBatchProgressView::Closed, this, &TBatchRun::UnlockRequested);
  connect(FProgress, &TBatchProgressView::OpenFolderClicked, this,
          [this] { FDesktop->OpenFolder(BatchOutputFolder(FRunner->Jobs())); });
  connect(FRunner.get(), &TBatchRunner::JobProgress, this, &TBatchRun::ShowJobProgress);
  connect(FRunner.get(), &TBatchRunner::JobEnded, this, &TBatchRun::ShowJobEnd);
  connect(FRunner.get(), &TBatchRunner::BatchEnded, this, &TBatchRun::ShowBatchEnd);
}

TBatchRun::~TBatchRun() {
  // The progress window goes before the runner it pauses and stops.
  delete FProgress;
  FProgress = nullptr;
}

TLivePreviewFeed& TBatchRun::PreviewFeed() { return FProgress->PreviewFeed(); }

void TBatchRun::SetDesktop(IDesktopServices* desktop) {
  // The system desktop is made once and kept, so passing nullptr again reuses it.
  if (!desktop && !FSystemDesktop) FSystemDesktop = std::make_unique<TSystemDesktop>();
  FDesktop = desktop ? desktop : FSystemDesktop.get();
  // The rows' menu always gets the same desktop as the batch.
  FRows->SetDesktop(FDesktop);
}

void TBatchRun::StartConversion() {
  const TMessageTexts& texts = Messages();
  const TWindowPrompts& prompts = *FLinks.Prompts;
  TTaskList& tasks = *FLinks.Tasks;
  // The panels' values are stored into the shown task first, so the records read below are
  // current.
  if (FLinks.StoreShownTask) FLinks.StoreShownTask();
  if (FRunner->Running()) {
    prompts.Message(texts.MS_InfoWait, texts.MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  FRunner->Clear();
  QStringList names, notices;
  for (int i = 0; i < tasks.Count(); ++i) {
    TTaskItem* item = tasks.Item(i);
    // Every row's old job id is cleared, unchecked rows included, so no row keeps pointing at a
    // job of the cleared batch.
    TBatchRows::SetJobId(*item, 0);
    const TSessionTask* task = tasks.Session().Task(item->Id);
    if (!task || item->checkState(ColFile) != Qt::Checked) continue;
    const TCusOutputOptions record = tasks.Session().Record(item->Id);
    const TResolvedOutput output = ResolveOutput(record);  // the job's one resolution
    // A row whose probe has not come back has no settings yet: named, not converted.
    const QString skip = item->Pending()      ? texts.MS_StillReading
                         : task->Unreadable ? texts.MS_SourceUnreadable
                                            : SkipReasonOf(record, output);
    // Tasks with a skip reason are added as jobs too, with the reason passed along, and their row
    // gets the job's id.
    TBatchRows::SetJobId(*item, FRunner->AddJob(record, output, skip));
    // Only tasks without a skip reason are named in the question.
    if (skip.isEmpty()) names << QFileInfo(record.FileName).fileName();
    // Tracks the output leaves out are told with the question; the task runs.
    if (const QString notice = skip.isEmpty() ? TrackNoticeOf(record, output) : QString(); !notice.isEmpty())
      notices << QFileInfo(record.FileName).fileName() + QStringLiteral(": ") + notice;
  }
  // No job means no checked row had a session task.
  if (FRunner->Jobs().empty()) {
    prompts.Message(texts.MS_InfoNoFile, texts.MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  QString skipped = OutcomeList();
  if (!notices.isEmpty()) skipped += QStringLiteral("\n\n") + notices.join(QLatin1Char('\n'));
  // Every job has a skip reason: the reasons are shown and nothing starts.
  if (names.isEmpty()) {
    prompts.Message(texts.MS_InfoNoTask + skipped, texts.MS_Info, QMessageBox::Information,
                    QMessageBox::Ok);
    return;
  }
  if (prompts.Message(ConversionConfirmText(texts.MS_InfoConfirm, names) + skipped, texts.MS_Info,
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;

  // Without a parallel choice, the value passed is 1.
  FRunner->SetParallel(FLinks.Parallel ? FLinks.Parallel->Value() : 1);
  FRunner->Submit(TBuildEnvironment());
  QString error;
  // Start is tried only when Submit left at least one job submitted; otherwise error stays empty
  // and the outcome list is shown in its place.
  const bool started = FRunner->SubmittedCount() > 0 && FRunner->Start(&error);
  // Rows left out of this batch keep what their last one showed.
  for (const TBatchJob& job : FRunner->Jobs()) {
    // Jobs not in the Running state go through ShowJobEnd, which also logs their reason.
    if (job.State != TJobState::Running)
      ShowJobEnd(job.Id);
    else
      FRows->ShowState(job.Id);
  }
  if (!started) {
    prompts.Message(error.isEmpty() ? OutcomeList().trimmed() : error, texts.MS_Error,
                    QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  // The lock is requested only after a successful start.
  emit LockRequested();
  ShowProgress();
}

void TBatchRun::ShowProgress() {
  TProgressWindowLinks links;
  links.Prompts = FLinks.Prompts->Plain();
  // English is used when no language is linked.
  links.Language = FLinks.Language ? *FLinks.Language : QStringLiteral("English");
  links.LanguagesFolder = FLinks.LanguagesFolder;
  FProgress->Show(links, &FLinks.Prompts->Window());
}

void TBatchRun::FollowMainWindow(int left, int top) { FProgress->FollowMainWindow(left, top); }

void TBatchRun::DropProgressWindow() { FProgress->DropWindow(); }

bool TBatchRun::MayCloseWindow() {
  if (!FRunner->Running()) return true;
  const TMessageTexts& texts = Messages();
  if (FLinks.Prompts->Message(texts.MS_InfoCloseRunning, texts.MS_Info, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  // The batch is stopped before the close is allowed.
  FRunner->StopAndWait();
  return true;
}

// The jobs that did not or will not give a plain result, one line each.
QString TBatchRun::OutcomeList() const {
  const QString lines = JobReasonLines(FRunner->Jobs());
  // The leading blank lines let the list be appended to a question; callers that show it alone
  // trim them.
  return lines.isEmpty() ? lines : QStringLiteral("\n\n") + Messages().MS_InfoSkipped + QLatin1Char('\n') + lines;
}

// The percent argument goes unused: ShowState reads the job's own Percent through RowStateOf.
void TBatchRun::ShowJobProgress(int id, int /*percent*/, qint64 currentUs, qint64 totalUs, int fps) {
  FRows->ShowState(id);
  FProgress->JobProgress(id, currentUs, totalUs, fps);
}

void TBatchRun::ShowJobEnd(int id) {
  const TBatchJob* job = FRunner->Job(id);
  // An id the runner does not know is ignored.
  if (!job) return;
  FRows->ShowEnd(id);
  FProgress->JobEnded(id);
  // Each job with a reason adds one "file: reason" line to the log.
  if (!job->Reason.isEmpty()) emit ResultLogged(QStringLiteral("%1: %2").arg(job->Task.FileName, job->Reason));
}

void TBatchRun::ShowBatchEnd() {
  // The open-folder button is offered only when BatchOutputFolder finds a job with a shown name.
  FProgress->BatchEnded(OutcomeList().trimmed(), !BatchOutputFolder(FRunner->Jobs()).isEmpty());
  // Always, also with the window in front: a batch runs for minutes, and the
  // desktop keeps the notice for a person who was away.
  FDesktop->Notify(Messages().MS_NotifyTitle, BatchSummaryText(FRunner->Jobs()));
}

}  // namespace vc
