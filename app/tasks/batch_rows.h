#pragma once
// The task list's rows as the batch sees them: the job each is in, the state
// it shows while the batch runs, and the batch's entries in a row's context
// menu - cancel the task while its batch runs, and for a row whose output
// was kept, open its folder or show the file in the file manager.
#include <QObject>

class QAction;
class QTreeWidgetItem;

namespace vc {

class IDesktopServices;
class ISourceView;
class TBatchRunner;
class TTaskList;

class TBatchRows final : public QObject {
  Q_OBJECT
 public:
  TBatchRows(TTaskList& tasks, ISourceView& view, TBatchRunner& runner, QObject* parent = nullptr);

  void SetDesktop(IDesktopServices* desktop) { FDesktop = desktop; }

  // What a row remembers of its batch: the job it is in (0: none) and the
  // output it kept (empty: none).
  static int JobIdOf(const QTreeWidgetItem& row);
  static void SetJobId(QTreeWidgetItem& row, int id);
  static QString OutputOf(const QTreeWidgetItem& row);
  static void SetOutput(QTreeWidgetItem& row, const QString& file);

  // The job's row, nullptr when it went.
  QTreeWidgetItem* RowOfJob(int id) const;
  // The job's state in its row's Progress column (text and tool tip).
  void ShowState(int id);
  // A job ended: its state shown; a kept output unchecks the row (a second
  // Convert leaves it alone) and is remembered for the menu.
  void ShowEnd(int id);
  // Cancels the row's job while the batch runs; false when it is not running.
  bool CancelRow(const QTreeWidgetItem& row);

  QAction* PM_CancelTask = nullptr;
  QAction* PM_OpenFolder = nullptr;
  QAction* PM_ShowInFolder = nullptr;

  // The task menu is about to show for the current row.
  void Prepare();

 private:
  QTreeWidgetItem* Row() const;

  TTaskList& FTasks;
  ISourceView& FView;
  TBatchRunner& FRunner;
  IDesktopServices* FDesktop = nullptr;
};

}  // namespace vc
