/*
 * Ties task-list rows to batch jobs. Each row carries its job id and its kept output as item data
 * on the file column, and RowOfJob finds a row by id with a linear scan. ShowState and ShowEnd
 * write the job's RowStateOf text and tool tip into the Progress column, so a row is only updated
 * while both it and its job still exist. The constructor adds three entries to the view's task
 * menu. Their handlers act on the list's current row when triggered, and Prepare, run once here
 * and again before the menu shows, sets which entries are visible.
 */
#include "tasks/batch_rows.h"

#include <QAction>
#include <QFileInfo>
#include <QTreeWidget>

#include "batch/batch_runner.h"
#include "desktop/desktop_services.h"
#include "tasks/batch_list_states.h"
#include "tasks/source_view.h"
#include "tasks/task_columns.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/plain_tool_tip.h"

namespace vc {

namespace {

// Where a row keeps its job's id (rows can go while their job ends) and the
// output it kept.
constexpr int JobIdRole = Qt::UserRole + 19;
constexpr int OutputRole = Qt::UserRole + 20;

}  // namespace

TBatchRows::TBatchRows(TTaskList& tasks, ISourceView& view, TBatchRunner& runner, QObject* parent)
    : QObject(parent), FTasks(tasks), FView(view), FRunner(runner) {
  // AddTaskMenuEntry is given the object name and the text.
  PM_CancelTask = FView.AddTaskMenuEntry("PM_CancelTask", QStringLiteral("Cancel this task"));
  PM_OpenFolder = FView.AddTaskMenuEntry("PM_OpenFolder", QStringLiteral("Open output folder"));
  PM_ShowInFolder = FView.AddTaskMenuEntry("PM_ShowInFolder", QStringLiteral("Show in file manager"));
  connect(PM_CancelTask, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row()) CancelRow(*row);
  });
  connect(PM_OpenFolder, &QAction::triggered, this, [this] {
    // Without desktop services from SetDesktop, the two folder entries do nothing.
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->OpenFolder(QFileInfo(OutputOf(*row)).absolutePath());
  });
  connect(PM_ShowInFolder, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->ShowInFileManager(OutputOf(*row));
  });
  Prepare();
}

// A missing id reads as 0, meaning no job.
int TBatchRows::JobIdOf(const QTreeWidgetItem& row) { return row.data(ColFile, JobIdRole).toInt(); }

void TBatchRows::SetJobId(QTreeWidgetItem& row, int id) {
  // Ids of 0 or below clear the data rather than storing them.
  row.setData(ColFile, JobIdRole, id > 0 ? QVariant(id) : QVariant());
}

QString TBatchRows::OutputOf(const QTreeWidgetItem& row) {
  return row.data(ColFile, OutputRole).toString();
}

void TBatchRows::SetOutput(QTreeWidgetItem& row, const QString& file) {
  // An empty name clears the role; OutputOf returns empty in either case.
  row.setData(ColFile, OutputRole, file.isEmpty() ? QVariant() : QVariant(file));
}

// Rows are scanned in list order and the first match is returned; id 0 matches the first row
// without a job, since JobIdOf reads a missing id as 0.
QTreeWidgetItem* TBatchRows::RowOfJob(int id) const {
  for (int i = 0; i < FTasks.Count(); ++i)
    if (JobIdOf(*FTasks.Item(i)) == id) return FTasks.Item(i);
  return nullptr;
}

void TBatchRows::ShowState(int id) {
  QTreeWidgetItem* row = RowOfJob(id);
  const TBatchJob* job = FRunner.Job(id);
  // The row may have been removed, or the id may be unknown to the runner; nothing is shown then.
  if (!row || !job) return;
  const TRowState state = RowStateOf(*job);
  row->setText(ColProgress, state.Text);
  // state.ToolTip is empty for states without a reason.
  row->setToolTip(ColProgress, PlainToolTip(state.ToolTip));
}

void TBatchRows::ShowEnd(int id) {
  // The state is shown first for every job, so failed, skipped and stopped rows show theirs as
  // well.
  ShowState(id);
  QTreeWidgetItem* row = RowOfJob(id);
  const TBatchJob* job = FRunner.Job(id);
  if (!row || !job || !JobKeptOutput(*job)) return;
  // The next Convert takes only checked rows, so unchecking keeps this row out of it.
  row->setCheckState(ColFile, Qt::Unchecked);
  // Remembering ShownName makes the folder entries appear for this row.
  SetOutput(*row, job->ShownName());
}

bool TBatchRows::CancelRow(const QTreeWidgetItem& row) {
  const int id = JobIdOf(row);
  // Id 0 fails without asking the runner.
  return id > 0 && FRunner.CancelJob(id);
}

// The menu's entries act on the list's current row, read when they are triggered.
QTreeWidgetItem* TBatchRows::Row() const { return FTasks.Current(); }

void TBatchRows::Prepare() {
  const QTreeWidgetItem* row = Row();
  // The job is looked up only while the runner runs, so after a batch the cancel entry hides.
  const TBatchJob* job = row && FRunner.Running() ? FRunner.Job(JobIdOf(*row)) : nullptr;
  PM_CancelTask->setVisible(job && job->State == TJobState::Running);
  // Not checked on disk here (no file work on this thread): a file moved
  // since leaves the file manager showing its folder.
  const bool kept = row && !OutputOf(*row).isEmpty();
  PM_OpenFolder->setVisible(kept);
  PM_ShowInFolder->setVisible(kept);
  // Rows stay while their batch runs.
  FView.ShowRemoveHighlighted(!FRunner.Running());
}

}  // namespace vc
