#include "tasks/batch_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>

#include "batch/batch_runner.h"
#include "batch/job_admission.h"
#include "batch/job_texts.h"
#include "core/message_texts.h"
#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "tasks/confirm_text.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "window/plain_tool_tip.h"
#include "window/user_prompts.h"

namespace vc {

namespace {

// Where a row keeps the id of its job: rows can go while their job ends.
constexpr int JobIdRole = Qt::UserRole + 19;

QString NameOf(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

TBatchRun::TBatchRun(TLinks links, QObject* parent)
    : QObject(parent),
      FLinks(std::move(links)),
      FRunner(std::make_unique<TBatchRunner>(*FLinks.FFEncoderDo)),
      FRunControl(std::make_unique<TEncoderRunControl>(*FLinks.FFEncoderDo)) {
  connect(FRunner.get(), &TBatchRunner::JobProgress, this, &TBatchRun::ShowJobProgress);
  connect(FRunner.get(), &TBatchRunner::JobEnded, this, &TBatchRun::ShowJobEnd);
  connect(FRunner.get(), &TBatchRunner::BatchEnded, this, &TBatchRun::ShowBatchEnd);
}

TBatchRun::~TBatchRun() = default;

void TBatchRun::StartConversion() {
  const TMessageTexts& texts = Messages();
  IUserPrompts& prompts = *FLinks.Prompts;
  TTaskList& tasks = *FLinks.Tasks;
  QWidget* window = FLinks.MainWindow;
  if (FLinks.StoreCurrentTask) FLinks.StoreCurrentTask();
  if (FRunner->Running()) {
    prompts.Message(window, texts.MS_InfoWait, texts.MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  FRunner->Clear();
  QStringList names;
  for (int i = 0; i < tasks.Count(); ++i) {
    TTaskItem* item = tasks.Item(i);
    item->setData(TSourcePanel::ColFile, JobIdRole, QVariant());
    if (item->checkState(TSourcePanel::ColFile) != Qt::Checked) continue;
    // A row whose probe has not come back has no settings yet: named, not converted.
    const QString skip = item->Pending() ? texts.MS_StillReading : SkipReasonOf(item->Record);
    item->setData(TSourcePanel::ColFile, JobIdRole, FRunner->AddJob(item->Record, skip));
    if (skip.isEmpty()) names << NameOf(item->Record.FileName);
  }
  if (FRunner->Jobs().empty()) {
    prompts.Message(window, texts.MS_InfoNoFile, texts.MS_Info, QMessageBox::Information, QMessageBox::Ok);
    return;
  }
  const QString skipped = OutcomeList();
  if (names.isEmpty()) {
    prompts.Message(window, texts.MS_InfoNoTask + skipped, texts.MS_Info, QMessageBox::Information,
                    QMessageBox::Ok);
    return;
  }
  if (prompts.Message(window, ConversionConfirmText(texts.MS_InfoConfirm, names) + skipped, texts.MS_Info,
                      QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;

  for (int i = 0; i < tasks.Count(); ++i) {
    tasks.Item(i)->setText(TSourcePanel::ColProgress, QString());
    tasks.Item(i)->setToolTip(TSourcePanel::ColProgress, QString());
  }
  FRunner->SetParallel(FLinks.ParallelConversions ? FLinks.ParallelConversions() : 1);
  FRunner->Submit(TBuildEnvironment());
  QString error;
  const bool started = FRunner->SubmittedCount() > 0 && FRunner->Start(&error);
  for (const TBatchJob& job : FRunner->Jobs())
    if (job.State != TJobState::Running) ShowJobEnd(job.Id);
  if (!started) {
    prompts.Message(window, error.isEmpty() ? OutcomeList().trimmed() : error, texts.MS_Error,
                    QMessageBox::Warning, QMessageBox::Ok);
    return;
  }
  if (FLinks.LockInterface) FLinks.LockInterface();
  TProgressWindowLinks links;
  links.RunControl = FRunControl.get();
  links.Prompts = FLinks.Prompts;
  links.UnlockInterface = FLinks.UnlockInterface;
  links.Language = FLinks.Language ? FLinks.Language() : QStringLiteral("English");
  links.MainWindow = window;
  links.LanguagesFolder = FLinks.LanguagesFolder;
  ShowProgressWindow(links);
  StartProgressTimeLeft(FRunner->SubmittedCount(), FRunner->SubmittedExpectedDurations());
}

bool TBatchRun::MayCloseWindow() {
  if (!FRunner->Running()) return true;
  const TMessageTexts& texts = Messages();
  if (FLinks.Prompts->Message(FLinks.MainWindow, texts.MS_InfoCloseRunning, texts.MS_Info, QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return false;
  FRunner->StopAndWait();
  return true;
}

TTaskItem* TBatchRun::RowOfJob(int id) const {
  for (int i = 0; i < FLinks.Tasks->Count(); ++i) {
    TTaskItem* item = FLinks.Tasks->Item(i);
    if (item->data(TSourcePanel::ColFile, JobIdRole).toInt() == id) return item;
  }
  return nullptr;
}

// The jobs that did not or will not give a plain result, one line each.
QString TBatchRun::OutcomeList() const {
  const QString lines = JobReasonLines(FRunner->Jobs());
  return lines.isEmpty() ? lines : QStringLiteral("\n\n") + Messages().MS_InfoSkipped + QLatin1Char('\n') + lines;
}

void TBatchRun::ShowJobProgress(int id, int percent, qint64 currentUs, qint64 totalUs, int /*fps: all running jobs are shown*/) {
  if (TTaskItem* row = RowOfJob(id))
    row->setText(TSourcePanel::ColProgress, QString::number(percent) + QLatin1Char('%'));
  ReportProgressTime(FRunner->SubmittedIndex(id), currentUs, totalUs);
  ShowRunningJobs();
}

void TBatchRun::ShowRunningJobs() {
  QStringList names;
  int fps = -1;  // side by side: the pictures per second of all together
  for (int running : FRunner->RunningJobIds()) {
    const TBatchJob* job = FRunner->Job(running);
    names << NameOf(job->ShownName());
    if (job->Fps >= 0) fps = std::max(fps, 0) + job->Fps;
  }
  if (names.isEmpty()) return;
  // No video encoded (an audio output): no pictures per second to show.
  const QString speed = fps >= 0 ? QString::number(fps) + QStringLiteral("FPS") : QString();
  UpdateProgressWindow(FRunner->BatchPercent(), names.join(QLatin1Char('\n')), speed);
}

void TBatchRun::ShowJobEnd(int id) {
  const TBatchJob* job = FRunner->Job(id);
  if (!job) return;
  const QString text = JobStateText(*job);
  if (text.isEmpty()) return;
  if (TTaskItem* row = RowOfJob(id)) {
    row->setText(TSourcePanel::ColProgress, text);
    row->setToolTip(TSourcePanel::ColProgress, PlainToolTip(job->Reason));
  }
  const int index = FRunner->SubmittedIndex(id);
  if (index >= 0) ReportProgressTaskEnded(index, JobKeptOutput(*job));
  if (FRunner->Running()) ShowRunningJobs();
  if (FLinks.Log && !job->Reason.isEmpty())
    FLinks.Log(QStringLiteral("%1: %2").arg(job->Task.FileName, job->Reason));
}

void TBatchRun::ShowBatchEnd() {
  SetProgressPercent(100);
  ShowProgressDone(FRunner->CountIn(TJobState::Failed), FRunner->CountIn(TJobState::DoneWithWarning),
                   OutcomeList().trimmed());
}

}  // namespace vc
