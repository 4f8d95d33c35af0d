#pragma once
#include <QIcon>
#include <QObject>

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
  void RemoveHighlighted();
  void ShowRemoveMenu();
  void ShowTaskMenu(const QPoint& position);

  int Count() const;
  TTaskItem* Item(int index) const;
  TTaskItem* Selected() const;
  int CheckedCount() const;
  void SetImage(TTaskItem* item, int image);
  static QIcon ImageIcon(int image);

 signals:
  // Rows are about to go (the selection will move on its own) ...
  void RemovingRows();
  // ... and are gone.
  void RowsRemoved();

 private:
  bool Ask(const QString& text);

  TSourcePanel& FPanel;
  QTreeWidget* FList;
  TLinks FLinks;
};

}  // namespace vc
