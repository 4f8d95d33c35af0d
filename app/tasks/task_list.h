#pragma once
#include <QIcon>
#include <QObject>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class IUserPrompts;
class TSourcePanel;
class TTaskItem;

// The task list: adding files, the remove commands with their questions and
// the columns. The window supplies what happens around a removal (clearing
// the preview and settings) and guards its selection handler while rows go.
class TTaskList final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
    // Sets or clears the window's guard against selection and change handlers.
    std::function<void(bool)> SuppressUpdates;
    // Rows are gone: when the current task went with them (or nothing is
    // selected any more) the window clears the preview, resets the settings
    // and forgets the current item.
    std::function<void()> AfterRemoval;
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

 private:
  bool Ask(const QString& text);
  void AfterRemoval();

  TSourcePanel& FPanel;
  QTreeWidget* FList;
  TLinks FLinks;
};

}  // namespace vc
