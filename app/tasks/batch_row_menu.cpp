/*
 * Adds three batch entries to the source panel's task popup menu, and on every aboutToShow decides
 * which of them, and the panel's remove entry, are visible. A row carries its job id and its kept
 * output file as item data on the file column; SetJobId and SetOutput write them, and the handlers
 * read them from the list's current item at the moment they are triggered. Cancelling goes to the
 * runner by job id. Opening a folder or showing a file goes to the desktop services given by
 * SetDesktop and does nothing while none are set.
 */
#include "tasks/batch_row_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include "batch/batch_runner.h"
#include "desktop/desktop_services.h"
#include "tasks/source_panel.h"

namespace vc {

namespace {

// Where a row keeps its job's id (rows can go while their job ends) and the
// output it kept.
constexpr int JobIdRole = Qt::UserRole + 19;
constexpr int OutputRole = Qt::UserRole + 20;

QAction* NamedAction(QMenu& menu, const char* name, const QString& text) {
  QAction* action = menu.addAction(text);
  // The object name is the given name, so the action can be looked up by it.
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

TBatchRowMenu::TBatchRowMenu(TSourcePanel& panel, TBatchRunner& runner, QObject* parent)
    : QObject(parent), FPanel(panel), FRunner(runner) {
  QMenu& menu = *FPanel.PopupMenuTask;
  PM_CancelTask = NamedAction(menu, "PM_CancelTask", QStringLiteral("Cancel this task"));
  PM_OpenFolder = NamedAction(menu, "PM_OpenFolder", QStringLiteral("Open output folder"));
  PM_ShowInFolder = NamedAction(menu, "PM_ShowInFolder", QStringLiteral("Show in file manager"));
  // Visibility is recomputed each time the menu opens, from the current row and whether the runner
  // runs at that moment.
  connect(&menu, &QMenu::aboutToShow, this, &TBatchRowMenu::Prepare);
  connect(PM_CancelTask, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row()) CancelRow(*row);
  });
  connect(PM_OpenFolder, &QAction::triggered, this, [this] {
    // The folder is the absolute path of the file the row kept, not of the row's source.
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->OpenFolder(QFileInfo(OutputOf(*row)).absolutePath());
  });
  connect(PM_ShowInFolder, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* row = Row(); row && FDesktop) FDesktop->ShowInFileManager(OutputOf(*row));
  });
  // Called once here so the entries match the state before any menu has opened.
  Prepare();
}

// A row without the role holds an invalid QVariant, which toInt reads as 0, meaning no job.
int TBatchRowMenu::JobIdOf(const QTreeWidgetItem& row) { return row.data(TSourcePanel::ColFile, JobIdRole).toInt(); }

void TBatchRowMenu::SetJobId(QTreeWidgetItem& row, int id) {
  // Ids of 0 or below clear the data, so JobIdOf gives 0 for them.
  row.setData(TSourcePanel::ColFile, JobIdRole, id > 0 ? QVariant(id) : QVariant());
}

QString TBatchRowMenu::OutputOf(const QTreeWidgetItem& row) {
  return row.data(TSourcePanel::ColFile, OutputRole).toString();
}

void TBatchRowMenu::SetOutput(QTreeWidgetItem& row, const QString& file) {
  // An empty name clears the role; OutputOf returns empty in either case.
  row.setData(TSourcePanel::ColFile, OutputRole, file.isEmpty() ? QVariant() : QVariant(file));
}

bool TBatchRowMenu::CancelRow(const QTreeWidgetItem& row) {
  const int id = JobIdOf(row);
  // Id 0 fails without asking the runner; otherwise the runner decides.
  return id > 0 && FRunner.CancelJob(id);
}

QTreeWidgetItem* TBatchRowMenu::Row() const { return FPanel.ListViewFiles->currentItem(); }

void TBatchRowMenu::Prepare() {
  const QTreeWidgetItem* row = Row();
  // While the runner is idle, no job is looked up and the cancel entry hides.
  const TBatchJob* job = row && FRunner.Running() ? FRunner.Job(JobIdOf(*row)) : nullptr;
  PM_CancelTask->setVisible(job && job->State == TJobState::Running);
  // Not checked on disk here (no file work on this thread): a file moved
  // since leaves the file manager showing its folder.
  const bool kept = row && !OutputOf(*row).isEmpty();
  // Both folder entries follow the same test, so they show and hide together.
  PM_OpenFolder->setVisible(kept);
  PM_ShowInFolder->setVisible(kept);
  // Rows stay while their batch runs.
  FPanel.PM_RemoveSel->setVisible(!FRunner.Running());
}

}  // namespace vc
