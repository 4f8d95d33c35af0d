#pragma once
#include <QIcon>
#include <QList>
#include <QObject>

#include "window/update_suppression.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class IUserPrompts;
class TSourcePanel;
class TTaskItem;

// The task list: adding files, the remove commands with their questions and
// the columns. Around a removal it signals, so that the window guards its
// selection handler while rows go and clears what showed a removed row.
class TTaskList final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
    // The window's guard: moving rows must not look like a new selection.
    TUpdateSuppressionRef Guard;
  };

  TTaskList(TSourcePanel& panel, TLinks links);

  // Appends one task, checked. It does not select it and runs no event loop:
  // what the caller holds stays valid until it returns to the loop.
  TTaskItem* AddTaskItem(const QString& fileName, const QString& formatText,
                         const QString& clipTimeText, const QString& totalTimeText);
  // Releases every task (no question).
  void ClearTaskList();
  // Makes item the current, selected row (the window loads it).
  void Select(TTaskItem* item);
  // The row whose probe carries id; null when it was removed meanwhile.
  TTaskItem* ByProbeId(quint64 id) const;

  void RemoveAll();
  // Removes the checked tasks (checked true) or the unchecked ones, after a question.
  void RemoveByCheckMark(bool checked);
  // The highlighted rows, without a question (the context menu) ...
  void RemoveHighlighted();
  // ... and after one (the Delete key).
  void AskRemoveHighlighted();
  // Moves the rows at these indexes, in list order, before the row that is
  // at index before now (Count() for the end): a drag inside the list. The
  // current row stays current and loaded; the list order is the batch's.
  void MoveRows(QList<int> rows, int before);
  // A chosen folder becomes the output folder of every task.
  void SetOutputFolderOfAll(const QString& folder);
  void ShowRemoveMenu();
  void ShowTaskMenu(const QPoint& position);

  int Count() const;
  TTaskItem* Item(int index) const;
  TTaskItem* Selected() const;
  int CheckedCount() const;
  void SetImage(TTaskItem* item, int image);
  static QIcon ImageIcon(int image);

 signals:
  // Enter or Return on the list: the Convert button's command.
  void ConvertRequested();
  // Rows are about to go (the selection will move on its own) ...
  void RemovingRows();
  // ... and are gone.
  void RowsRemoved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Ask(const QString& text);
  // Where a drop at this viewport point puts the dragged rows.
  int DropRow(const QPoint& position) const;

  TSourcePanel& FPanel;
  QTreeWidget* FList;
  // Compared with, never called: the filter also sees the list's own
  // destruction, when it is no longer a scroll area.
  QWidget* FViewport = nullptr;
  TLinks FLinks;
};

}  // namespace vc
