/*
 * Drives a QTreeWidget as the task list: each row is a TTaskItem holding a session task id, while
 * the task's data lives in TTaskSession, so adding and removing rows goes with matching session
 * calls. An event filter on the list and its viewport turns Delete and Enter into a removal and a
 * convert request, and handles drags inside the list itself through DropRow and MoveRows. Model
 * and item changes are funnelled into ListChanged. Operations that shift the selection on their
 * own run under QSignalBlockers, and removals are announced by RemovingRows before and RowsRemoved
 * after.
 */
#include "tasks/task_list.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QSignalBlocker>
#include <algorithm>

#include "core/auto_cut.h"
#include "core/message_texts.h"
#include "core/task_record.h"
#include "tasks/task_columns.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/window_prompts.h"

namespace vc {

TTaskList::TTaskList(QTreeWidget& list, TTaskSession& session, TLinks links)
    : QObject(&list), FSession(session), FList(&list), FLinks(std::move(links)) {
  // Several rows can be highlighted (Ctrl+A, Shift, Ctrl) and dragged to a
  // new place; only the list itself is a drop target, never a row, so rows
  // stay one flat list.
  FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FList->setDragEnabled(true);
  FList->setDragDropMode(QAbstractItemView::DragDrop);
  FList->setDefaultDropAction(Qt::MoveAction);
  FList->setDragDropOverwriteMode(false);
  FList->setDropIndicatorShown(true);
  // The invisible root accepts drops while AddTaskItem clears ItemIsDropEnabled on every row, so a
  // drop lands between rows and never makes a row a child of another.
  FList->invisibleRootItem()->setFlags(FList->invisibleRootItem()->flags() | Qt::ItemIsDropEnabled);
  FList->installEventFilter(this);
  // Drag and drop events arrive at the viewport, not at the tree widget, which is why both objects
  // are filtered.
  FViewport = FList->viewport();
  FViewport->installEventFilter(this);
  const QAbstractItemModel* model = FList->model();
  // These are the model's signals, not the widget's, so they still reach ListChanged while the
  // blockers here silence FList.
  connect(model, &QAbstractItemModel::rowsInserted, this, &TTaskList::ListChanged);
  connect(model, &QAbstractItemModel::rowsRemoved, this, &TTaskList::ListChanged);
  connect(model, &QAbstractItemModel::modelReset, this, &TTaskList::ListChanged);
  connect(model, &QAbstractItemModel::rowsMoved, this, &TTaskList::ListChanged);
  // The progress column changes twice a second during a run; it is not kept.
  connect(FList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column != ColProgress) emit ListChanged();
  });
  connect(FList, &QTreeWidget::itemSelectionChanged, this, &TTaskList::ListChanged);
}

bool TTaskList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FList && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier other than the keypad one lets the key through, so Shift+Delete or Ctrl+Enter
    // keep the view's default handling; the keypad Enter carries KeypadModifier and still counts.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() == Qt::Key_Delete) {
      AskRemoveHighlighted();
      // Returning true consumes the key so the view does not act on it as well.
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      emit ConvertRequested();
      return true;
    }
    return false;
  }
  const bool dragging = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
  if (watched == FViewport && dragging) {
    // Rows of another list would come in as bare rows without a task.
    auto* drag = static_cast<QDropEvent*>(event);
    // Returning false lets the view go on for the list's own rows and lets the window take file
    // URLs; everything else is refused.
    if (drag->source() == FList || drag->mimeData()->hasUrls()) return false;
    drag->ignore();
    return true;
  }
  if (watched == FViewport && event->type() == QEvent::Drop) {
    // Rows dragged inside the list move as whole rows with their records;
    // files from elsewhere are the window's.
    auto* drop = static_cast<QDropEvent*>(event);
    if (drop->mimeData()->hasUrls()) return false;  // files: the window's
    if (drop->source() != FList) {
      drop->ignore();
      return true;
    }
    // Gathered in selection order; MoveRows sorts and dedupes them.
    QList<int> rows;
    for (QTreeWidgetItem* item : FList->selectedItems()) rows << FList->indexOfTopLevelItem(item);
    // The target row is taken from the list as it stands before anything moves, which is what
    // MoveRows expects.
    MoveRows(rows, DropRow(drop->position().toPoint()));
    // Told as a copy: a move would make the view delete the dragged rows,
    // which are already in their new place.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Example: a drop on row 2 whose cell centre is at y=50 gives 3 at y=60 and 2 at y=40; a drop
// below the last row gives Count().
int TTaskList::DropRow(const QPoint& position) const {
  QTreeWidgetItem* target = FList->itemAt(position);
  if (!target) return FList->topLevelItemCount();
  const int row = FList->indexOfTopLevelItem(target);
  const QRect cell = FList->visualItemRect(target);
  return position.y() > cell.center().y() ? row + 1 : row;
}

// Example: rows {3,1} before 4 in a five-row list: sorted to {1,3}; taking 3 lowers before to 3,
// taking 1 lowers it to 2; the three remaining rows get [1,3] inserted at 2, giving 0,2,1,3,4.
void TTaskList::MoveRows(QList<int> rows, int before) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Indexes outside the list, such as -1 from indexOfTopLevelItem, are dropped.
  rows.removeIf([this](int row) { return row < 0 || row >= FList->topLevelItemCount(); });
  if (rows.isEmpty()) return;
  before = std::clamp(before, 0, int(FList->topLevelItemCount()));
  // Taking rows out moves the selection on its own: the window must not
  // take that for a person's choice, and the same rows come back selected.
  const QSignalBlocker quiet(FList);
  // The current and selected rows are captured before any row is taken, because taking rows out
  // changes both.
  QTreeWidgetItem* current = FList->currentItem();
  const QList<QTreeWidgetItem*> selected = FList->selectedItems();
  QList<QTreeWidgetItem*> moving;
  // Taking rows from the highest index down keeps the lower indexes valid, and prepend keeps the
  // moved rows in their list order.
  for (qsizetype i = rows.size() - 1; i >= 0; --i) {
    if (rows[i] < before) --before;
    moving.prepend(FList->takeTopLevelItem(rows[i]));
  }
  FList->insertTopLevelItems(before, moving);
  // NoUpdate restores the focus row without touching the selection, which the next line rebuilds.
  FList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
}

void TTaskList::SetOutputFolderOfAll(const QString& folder) { FSession.SetOutputFolderOfAll(folder); }

// The session's record with the row's TTrackView part laid over it.
TCusOutputOptions TTaskList::RecordOf(const TTaskItem* item) const {
  TCusOutputOptions record = FSession.Record(item->Id);
  static_cast<TTrackView&>(record) = item->View;
  return record;
}

void TTaskList::StoreRecord(TTaskItem* item, const TCusOutputOptions& record) {
  const TSessionTask* task = FSession.Task(item->Id);
  // A row whose task is gone stores nothing, not even its view.
  if (!task) return;
  if (task->Facts.CutEnabled != record.CutEnabled) {
    TSourceFacts facts = task->Facts;
    facts.CutEnabled = record.CutEnabled;
    // Only CutEnabled changes among the facts; the task's Unreadable flag is passed back
    // unchanged.
    FSession.SetProbed(item->Id, facts, task->Unreadable);
  }
  FSession.Store(item->Id, record);
  // Copies only the TTrackView part of the record onto the row.
  item->View = record;
}

void TTaskList::AutoCut(TTaskItem* item, int headSeconds, int tailSeconds) {
  TCusOutputOptions record = RecordOf(item);
  if (ApplyAutoCut(record, headSeconds, tailSeconds)) StoreRecord(item, record);
  // The clip column is rewritten from the record whether or not the cut changed anything.
  item->setText(ColClipTime, ClipTimeText(record, item->text(ColTotalTime)));
}

void TTaskList::MarkNotVideo(TTaskItem* item) {
  // The image is set before the lookup, so a row without a task still gets the other mark.
  SetImage(item, tiOther);
  const TSessionTask* task = FSession.Task(item->Id);
  if (!task) return;
  item->setToolTip(ColFile,
                   PlainToolTip(task->Facts.FileName + QLatin1Char('\n') +
                                (task->Unreadable ? Messages().MS_SourceUnreadable : Messages().MS_NotVideo)));
}

TTaskItem* TTaskList::RowOf(TTaskId id) const {
  // Id 0 never names a row; otherwise a linear scan in list order.
  if (id == 0) return nullptr;
  for (int i = 0; i < FList->topLevelItemCount(); ++i)
    if (Item(i)->Id == id) return Item(i);
  return nullptr;
}

QIcon TTaskList::ImageIcon(int image) {
  static const char* const names[] = {":/vc/task_video.png", ":/vc/task_audio.png",
                                      ":/vc/task_picture.png", ":/vc/task_other.png"};
  // Any index outside 0..3 shows the other icon.
  if (image < 0 || image > 3) image = 3;
  return QIcon(QString::fromLatin1(names[image]));
}

void TTaskList::SetImage(TTaskItem* item, int image) {
  item->setIcon(ColFile, ImageIcon(image));
  // The image index is also kept in the file column's UserRole.
  item->setData(ColFile, Qt::UserRole, image);
}

TTaskItem* TTaskList::AddTaskItem(TTaskId id, const QString& formatText, const QString& clipTimeText,
                                  const QString& totalTimeText) {
  const TSessionTask* task = FSession.Task(id);
  // Without a task the name is empty, so the row shows no name and TaskImageForFile finds no
  // suffix and gives tiOther.
  const QString fileName = task ? task->Facts.FileName : QString();
  auto* item = new TTaskItem(id);
  FList->setUpdatesEnabled(false);
  item->setText(ColFile, QFileInfo(fileName).fileName());
  item->setToolTip(ColFile, PlainToolTip(fileName));
  SetImage(item, TaskImageForFile(fileName));
  item->setText(ColFormat, formatText);
  item->setText(ColTotalTime, totalTimeText);
  item->setText(ColClipTime, clipTimeText);
  item->setText(ColProgress, QString());
  // Rows can be checked and dragged, but neither edited in place nor dropped onto.
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) &
                 ~(Qt::ItemIsEditable | Qt::ItemIsDropEnabled));
  item->setCheckState(ColFile, Qt::Checked);
  FList->addTopLevelItem(item);
  FList->setUpdatesEnabled(true);
  return item;
}

void TTaskList::Select(TTaskItem* item) {
  // Runs the window's selection handling: store the item that loses the
  // selection, load this one.
  FList->setCurrentItem(item);
  if (item) item->setSelected(true);
}

void TTaskList::ForgetSelection() {
  const QSignalBlocker quiet(FList);
  FList->clearSelection();
  FList->setCurrentItem(nullptr);
}

// The blocker lives in the caller; FList's signals resume when it is destroyed.
QSignalBlocker TTaskList::Quiet() const { return QSignalBlocker(FList); }

bool TTaskList::HasHighlighted() const { return !FList->selectedItems().isEmpty(); }

TTaskItem* TTaskList::Current() const { return TTaskItem::From(FList->currentItem()); }

TTaskItem* TTaskList::ByProbeId(quint64 id) const {
  for (int i = 0; i < FList->topLevelItemCount(); ++i) {
    TTaskItem* item = TTaskItem::From(FList->topLevelItem(i));
    // TSourceProbes hands out ids from 1, so a row whose probe has returned (ProbeId 0) never
    // matches a result.
    if (item->ProbeId == id) return item;
  }
  return nullptr;
}

void TTaskList::ClearTaskList() {
  {
    const QSignalBlocker quiet(FList);
    // Rows go first with signals off, then the session's tasks.
    FList->clear();
  }
  FSession.Clear();
}

void TTaskList::RemoveRows(const QList<QTreeWidgetItem*>& rows) {
  emit RemovingRows();
  QList<TTaskId> ids;
  {
    // Rows going move the selection on their own: no person chose that.
    const QSignalBlocker quiet(FList);
    for (QTreeWidgetItem* row : rows) {
      // Ids are read before delete, since the item is gone afterwards.
      ids << TTaskItem::From(row)->Id;
      delete row;
    }
  }
  // Session tasks are removed after the blocker ends, once no row refers to them.
  for (TTaskId id : ids) FSession.Remove(id);
  emit RowsRemoved();
}

bool TTaskList::Ask(const QString& text) {
  // Only a Yes answer counts; No or closing the box refuses.
  return FLinks.Prompts->Message(text, Messages().MS_Info, QMessageBox::Question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TTaskList::RemoveAll() {
  // An empty list asks no question.
  if (FList->topLevelItemCount() == 0) return;
  if (!Ask(Messages().MS_InfoDelAll)) return;
  emit RemovingRows();
  ClearTaskList();
  emit RowsRemoved();
}

void TTaskList::RemoveByCheckMark(bool checked) {
  if (FList->topLevelItemCount() == 0) return;
  if (!Ask(checked ? Messages().MS_InfoDelSel : Messages().MS_InfoDelUnSel)) return;
  const Qt::CheckState doomed = checked ? Qt::Checked : Qt::Unchecked;
  QList<QTreeWidgetItem*> rows;
  // Rows are collected from the bottom up, and RemoveRows deletes them in that order.
  for (int i = FList->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* item = FList->topLevelItem(i);
    if (item->checkState(ColFile) == doomed) rows << item;
  }
  RemoveRows(rows);
}

// Used by the context menu; no question is asked.
void TTaskList::RemoveHighlighted() { RemoveRows(FList->selectedItems()); }

void TTaskList::AskRemoveHighlighted() {
  if (FList->selectedItems().isEmpty()) return;
  if (!Ask(Messages().MS_InfoDelHighlighted)) return;
  RemoveHighlighted();
}

int TTaskList::Count() const { return FList->topLevelItemCount(); }

TTaskItem* TTaskList::Item(int index) const {
  QTreeWidgetItem* item = FList->topLevelItem(index);
  return item ? TTaskItem::From(item) : nullptr;
}

TTaskItem* TTaskList::Selected() const {
  // With several rows highlighted the one with the focus frame is the task
  // the panels show.
  QTreeWidgetItem* current = FList->currentItem();
  // The focus row wins only when it is also highlighted; otherwise the first of selectedItems is
  // taken.
  if (current && current->isSelected()) return TTaskItem::From(current);
  const QList<QTreeWidgetItem*> selected = FList->selectedItems();
  return selected.isEmpty() ? nullptr : TTaskItem::From(selected.first());
}

int TTaskList::CheckedCount() const {
  int n = 0;
  for (int i = 0; i < FList->topLevelItemCount(); ++i)
    if (FList->topLevelItem(i)->checkState(ColFile) == Qt::Checked) ++n;
  return n;
}

}  // namespace vc
