#pragma once
// The batch's entries in a row's context menu: cancel the task while its
// batch runs, and for a row whose output was kept, open its folder or show
// the file in the file manager.
#include <QObject>

class QAction;
class QTreeWidgetItem;

namespace vc {

class IDesktopServices;
class TBatchRunner;
class TSourcePanel;

class TBatchRowMenu final : public QObject {
  Q_OBJECT
 public:
  TBatchRowMenu(TSourcePanel& panel, TBatchRunner& runner, QObject* parent = nullptr);

  void SetDesktop(IDesktopServices* desktop) { FDesktop = desktop; }

  // What a row remembers of its batch: the job it is in (0: none) and the
  // output it kept (empty: none).
  static int JobIdOf(const QTreeWidgetItem& row);
  static void SetJobId(QTreeWidgetItem& row, int id);
  static QString OutputOf(const QTreeWidgetItem& row);
  static void SetOutput(QTreeWidgetItem& row, const QString& file);

  // Cancels the row's job while the batch runs; false when it is not running.
  bool CancelRow(const QTreeWidgetItem& row);

  QAction* PM_CancelTask = nullptr;
  QAction* PM_OpenFolder = nullptr;
  QAction* PM_ShowInFolder = nullptr;

 private:
  // The menu is about to show for the current row.
  void Prepare();
  QTreeWidgetItem* Row() const;

  TSourcePanel& FPanel;
  TBatchRunner& FRunner;
  IDesktopServices* FDesktop = nullptr;
};

}  // namespace vc
