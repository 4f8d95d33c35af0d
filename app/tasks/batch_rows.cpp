#include "tasks/batch_rows.h"

#include <QAction>
#include <QFileInfo>
#include <QTreeWidget>

#include "batch/batch_runner.h"
#include "desktop/desktop_services.h"
#include "tasks/batch_list_states.h"
#include "tasks/source_panel.h"
#include "widgets/plain_tool_tip.h"

namespace vc {

namespace {

// Where a row keeps its job's id (rows can go while their job ends) and the
// output it kept.
constexpr int JobIdRole = Qt::UserRole + 19;
constexpr int OutputRole = Qt::UserRole + 20;

}  // namespace

TBatchRows::TBatchRows(TSourcePanel& panel, TBatchRunner& runner, QObject* parent)
    : QObject(parent), FPanel(panel), FRunner(runner) {
  PM_CancelTask = FPanel.AddTaskMenuEntry("PM_CancelTask", QStringLiteral("Cancel this task"));
  PM_OpenFolder = FPanel.AddTaskMenuEntry("PM_OpenFolder", QStringLiteral("Open output folder"));
  PM_ShowInFolder = FPanel.AddTaskMenuEntry("PM_ShowInFolder", QStringLiteral("Show in file manager"));
  connect(&FPanel, &TSourcePanel::TaskMenuOpening, this, &TBatchRows::Prepare);
  connect(PM_CancelTask, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row()) CancelRow(*row);
  });
  connect(PM_OpenFolder, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->OpenFolder(QFileInfo(OutputOf(*row)).absolutePath());
  });
  connect(PM_ShowInFolder, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->ShowInFileManager(OutputOf(*row));
  });
  Prepare();
}

int TBatchRows::JobIdOf(const QTreeWidgetItem& row) { return row.data(TSourcePanel::ColFile, JobIdRole).toInt(); }

void TBatchRows::SetJobId(QTreeWidgetItem& row, int id) {
  row.setData(TSourcePanel::ColFile, JobIdRole, id > 0 ? QVariant(id) : QVariant());
}

QString TBatchRows::OutputOf(const QTreeWidgetItem& row) {
  return row.data(TSourcePanel::ColFile, OutputRole).toString();
}

void TBatchRows::SetOutput(QTreeWidgetItem& row, const QString& file) {
  row.setData(TSourcePanel::ColFile, OutputRole, file.isEmpty() ? QVariant() : QVariant(file));
}

QTreeWidgetItem* TBatchRows::RowOfJob(int id) const {
  const QTreeWidget& list = *FPanel.TaskListView();
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    if (JobIdOf(*list.topLevelItem(i)) == id) return list.topLevelItem(i);
  return nullptr;
}

void TBatchRows::ShowState(int id) {
  QTreeWidgetItem* row = RowOfJob(id);
  const TBatchJob* job = FRunner.Job(id);
  if (!row || !job) return;
  const TRowState state = RowStateOf(*job);
  row->setText(TSourcePanel::ColProgress, state.Text);
  row->setToolTip(TSourcePanel::ColProgress, PlainToolTip(state.ToolTip));
}

void TBatchRows::ShowEnd(int id) {
  ShowState(id);
  QTreeWidgetItem* row = RowOfJob(id);
  const TBatchJob* job = FRunner.Job(id);
  if (!row || !job || !JobKeptOutput(*job)) return;
  row->setCheckState(TSourcePanel::ColFile, Qt::Unchecked);
  SetOutput(*row, job->ShownName());
}

bool TBatchRows::CancelRow(const QTreeWidgetItem& row) {
  const int id = JobIdOf(row);
  return id > 0 && FRunner.CancelJob(id);
}

QTreeWidgetItem* TBatchRows::Row() const { return FPanel.TaskListView()->currentItem(); }

void TBatchRows::Prepare() {
  const QTreeWidgetItem* row = Row();
  const TBatchJob* job = row && FRunner.Running() ? FRunner.Job(JobIdOf(*row)) : nullptr;
  PM_CancelTask->setVisible(job && job->State == TJobState::Running);
  // Not checked on disk here (no file work on this thread): a file moved
  // since leaves the file manager showing its folder.
  const bool kept = row && !OutputOf(*row).isEmpty();
  PM_OpenFolder->setVisible(kept);
  PM_ShowInFolder->setVisible(kept);
  // Rows stay while their batch runs.
  FPanel.ShowRemoveHighlighted(!FRunner.Running());
}

}  // namespace vc
