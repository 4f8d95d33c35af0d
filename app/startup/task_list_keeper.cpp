#include "startup/task_list_keeper.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalBlocker>

#include "core/message_texts.h"
#include "core/task_list_store.h"
#include "tasks/task_columns.h"
#include "tasks/task_file_kinds.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "widgets/window_prompts.h"

namespace vc {

TTaskListKeeper::TTaskListKeeper(TLinks links, QObject* parent) : QObject(parent), FLinks(std::move(links)) {
  FTimer.setSingleShot(true);
  FTimer.setInterval(WriteDelayMs);
  connect(&FTimer, &QTimer::timeout, this, &TTaskListKeeper::SaveNow);
  if (FLinks.StorePath.isEmpty() || !FLinks.Tasks) return;
  const TTaskSession* session = &FLinks.Tasks->Session();
  connect(session, &TTaskSession::TaskAdded, this, &TTaskListKeeper::Changed);
  connect(session, &TTaskSession::TaskRemoved, this, &TTaskListKeeper::Changed);
  connect(session, &TTaskSession::SourceProbed, this, &TTaskListKeeper::Changed);
  connect(session, &TTaskSession::SettingsChanged, this, &TTaskListKeeper::Changed);
  connect(session, &TTaskSession::ClipChanged, this, &TTaskListKeeper::Changed);
  connect(FLinks.Tasks, &TTaskList::ListChanged, this, &TTaskListKeeper::Changed);
}

void TTaskListKeeper::Changed() {
  if (FClosed || FRestoring || FLinks.StorePath.isEmpty()) return;
  FTimer.start();
}

void TTaskListKeeper::SaveNow() {
  FTimer.stop();
  if (FClosed || FLinks.StorePath.isEmpty() || !FLinks.Tasks) return;
  if (FLinks.StoreCurrentTask) FLinks.StoreCurrentTask();
  TTaskList& list = *FLinks.Tasks;
  if (list.Count() == 0) {
    QFile::remove(FLinks.StorePath);
    return;
  }
  std::vector<TStoredTask> tasks;
  for (int i = 0; i < list.Count(); ++i) {
    const TTaskItem* item = list.Item(i);
    TStoredTask task;
    task.Record = list.RecordOf(item);
    if (item->Pending()) {
      // Not probed yet: a restored row is probed when it is selected.
      task.Record.Valid = true;
    }
    task.Checked = item->checkState(ColFile) == Qt::Checked;
    task.FormatText = item->text(ColFormat);
    task.TotalTimeText = item->Pending() ? QString() : item->text(ColTotalTime);
    task.ClipTimeText = item->text(ColClipTime);
    tasks.push_back(task);
  }
  QString error;
  // A failed write keeps the last complete list; the next change tries again.
  if (!SaveTaskList(FLinks.StorePath, tasks, error))
    qWarning("video-converter: cannot keep the task list in %s: %s", qPrintable(FLinks.StorePath),
             qPrintable(error));
}

void TTaskListKeeper::Close() {
  FTimer.stop();
  FClosed = true;
  if (!FLinks.StorePath.isEmpty()) QFile::remove(FLinks.StorePath);
}

int TTaskListKeeper::OfferRestore() {
  if (FLinks.StorePath.isEmpty() || !QFileInfo::exists(FLinks.StorePath)) return 0;
  std::vector<TStoredTask> tasks;
  int dropped = 0;
  const bool read = LoadTaskList(FLinks.StorePath, tasks, &dropped);
  const QString droppedText =
      dropped > 0 ? Messages().MS_RestoreDropped.arg(dropped) : QString();
  if (!read || tasks.empty()) {
    // Not a list we can read (or one without a readable task): nothing to
    // offer, but records that were there and are lost get a word.
    if (!droppedText.isEmpty())
      FLinks.Prompts->Message(droppedText, Messages().MS_Info, QMessageBox::Warning, QMessageBox::Ok);
    QFile::remove(FLinks.StorePath);
    return 0;
  }
  QString question = Messages().MS_RestoreQuestion.arg(tasks.size());
  if (!droppedText.isEmpty()) question += QLatin1Char('\n') + droppedText;
  const int answer =
      FLinks.Prompts->Message(question, Messages().MS_Info, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) {
    QFile::remove(FLinks.StorePath);
    SaveNow();  // tasks already in the list stay kept
    return 0;
  }
  // Without the media libraries (the window said why) the list stays for the next start.
  if (FLinks.EnsureLibrariesLoaded && !FLinks.EnsureLibrariesLoaded()) return 0;
  std::vector<TStoredTask> present;
  QStringList missing;
  for (const TStoredTask& task : tasks) {
    if (QFileInfo::exists(task.Record.FileName)) present.push_back(task);
    else missing << task.Record.FileName;
  }
  Restore(present);
  if (!missing.isEmpty())
    FLinks.Prompts->Message(Messages().MS_RestoreMissing + QLatin1Char('\n') + missing.join(QLatin1Char('\n')),
                            Messages().MS_Info, QMessageBox::Information, QMessageBox::Ok);
  SaveNow();
  return int(present.size());
}

void TTaskListKeeper::Restore(const std::vector<TStoredTask>& tasks) {
  if (tasks.empty()) return;
  FRestoring = true;
  // The rows come back with their records before the window looks at any of
  // them: selecting a row while its record were still blank would store the
  // panels' defaults over the restored settings.
  TTaskItem* last = nullptr;
  {
    const QSignalBlocker quiet = FLinks.Tasks->Quiet();
    for (const TStoredTask& task : tasks) {
      const TTaskId id = FLinks.Tasks->Session().AddRecord(task.Record);
      last = FLinks.Tasks->AddTaskItem(id, task.FormatText, task.ClipTimeText, task.TotalTimeText);
      last->View = task.Record;
      last->setCheckState(ColFile, task.Checked ? Qt::Checked : Qt::Unchecked);
      if (!task.Record.Valid) FLinks.Tasks->SetImage(last, tiOther);
    }
    FLinks.Tasks->ForgetSelection();
  }
  FRestoring = false;
  // Selected now, the last task loads its own settings into the panels.
  FLinks.Tasks->Select(last);
}

}  // namespace vc
