#pragma once
#include <QIcon>
#include <QList>
#include <QObject>
#include <QSignalBlocker>

#include "core/task_record.h"
#include "session/task_session.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class TTaskItem;
class TWindowPrompts;

// The task list: one row per task of the session, the remove commands with
// their questions and the columns. Rows and the session's tasks come and go
// together. Around a removal it signals, so that the window clears what
// showed a removed row; moving rows is never taken for a new selection.
class TTaskList final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    const TWindowPrompts* Prompts = nullptr;
  };

  // Works the list view (its parent): rows, selection, drags and keys.
  TTaskList(QTreeWidget& list, TTaskSession& session, TLinks links);

  TTaskSession& Session() const { return FSession; }
  // Appends the row of the session's task id, checked. It does not select it
  // and runs no event loop: what the caller holds stays valid until it
  // returns to the loop.
  TTaskItem* AddTaskItem(TTaskId id, const QString& formatText, const QString& clipTimeText,
                         const QString& totalTimeText);
  // Releases every task (no question).
  void ClearTaskList();
  // The row's task as one record, with where the preview stood on the row ...
  TCusOutputOptions RecordOf(const TTaskItem* item) const;
  // ... and back: the settings and the clip into the session, the track
  // view onto the row. Of the facts only whether the source can be cut
  // follows (the preview says it once the source is open, an auto cut
  // switches it on); the rest are the probe's.
  void StoreRecord(TTaskItem* item, const TCusOutputOptions& record);
  // Cuts whole seconds from the head and the tail of the row's task and
  // shows its "Clip Time".
  void AutoCut(TTaskItem* item, int headSeconds, int tailSeconds);
  // The row of the session's task id; null when it is not in the list.
  TTaskItem* RowOf(TTaskId id) const;
  // Makes item the current, selected row (the window loads it).
  void Select(TTaskItem* item);
  // No row highlighted and none current, without the list's signals: the
  // rows it would have loaded were never shown.
  void ForgetSelection();
  bool HasHighlighted() const;
  // The row with the focus frame (the task menu's row); null when none.
  TTaskItem* Current() const;
  // The list's own signals (selection, check marks) wait while this lives.
  [[nodiscard]] QSignalBlocker Quiet() const;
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

  int Count() const;
  TTaskItem* Item(int index) const;
  TTaskItem* Selected() const;
  int CheckedCount() const;
  void SetImage(TTaskItem* item, int image);
  // The row's source is nothing to convert: its mark, and why in its tool tip.
  void MarkNotVideo(TTaskItem* item);
  static QIcon ImageIcon(int image);

 signals:
  // Enter or Return on the list: the Convert button's command.
  void ConvertRequested();
  // Rows are about to go ...
  void RemovingRows();
  // ... and are gone, with their tasks; the list's own selection signals
  // stayed quiet meanwhile.
  void RowsRemoved();
  // Rows came, went or moved, a check mark or a text other than the
  // progress changed, or the selection moved: what a copy of the list keeps.
  void ListChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Ask(const QString& text);
  // Deletes the rows and their tasks, announced around.
  void RemoveRows(const QList<QTreeWidgetItem*>& rows);
  // Where a drop at this viewport point puts the dragged rows.
  int DropRow(const QPoint& position) const;

  TTaskSession& FSession;
  QTreeWidget* FList;
  // Compared with, never called: the filter also sees the list's own
  // destruction, when it is no longer a scroll area.
  QWidget* FViewport = nullptr;
  TLinks FLinks;
};

}  // namespace vc
