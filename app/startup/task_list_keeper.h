#pragma once
// Keeps the task list on disk while tasks exist, rewriting it shortly after
// every change (rows added or removed, check marks, settings), and offers
// it back at the next start when the last session did not close normally.
// What it keeps is the session's tasks in the rows' order, with each row's
// check mark, texts and preview position.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace vc {

class TTaskItem;
class TTaskList;
class TWindowPrompts;
struct TStoredTask;

class TTaskListKeeper final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    QString StorePath;  // empty: nothing is kept
    TTaskList* Tasks = nullptr;
    const TWindowPrompts* Prompts = nullptr;
    // What the panels show into the shown task, when the window can.
    std::function<void()> StoreCurrentTask;
    // Restored rows are probed when selected: the media libraries must be there.
    std::function<bool()> EnsureLibrariesLoaded;
  };

  explicit TTaskListKeeper(TLinks links, QObject* parent = nullptr);

  // At start: a list left by a session that did not close normally is
  // offered back; yes restores it after the tasks already there, no drops it.
  // Returns the number of tasks restored.
  int OfferRestore();
  // Writes the list now (or removes the file when the list is empty).
  void SaveNow();
  // A normal close: the file goes and nothing is written any more.
  void Close();

  // Delay between a change and the write; changes in between share it.
  static constexpr int WriteDelayMs = 150;

 private:
  void Changed();
  void Restore(const std::vector<TStoredTask>& tasks);

  TLinks FLinks;
  QTimer FTimer;
  bool FClosed = false;
  bool FRestoring = false;
};

}  // namespace vc
