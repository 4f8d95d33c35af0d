#pragma once
// Keeps the task list on disk while tasks exist, rewriting it shortly after
// every change (rows added or removed, check marks, settings), and offers
// it back at the next start when the last session did not close normally.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "window/update_suppression.h"

class QTreeWidget;
class QWidget;

namespace vc {

class IUserPrompts;
class TTaskList;
class TTaskItem;
struct TStoredTask;

class TTaskListKeeper final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    QString StorePath;  // empty: nothing is kept
    TTaskList* Tasks = nullptr;
    QTreeWidget* List = nullptr;
    IUserPrompts* Prompts = nullptr;
    QWidget* DialogParent = nullptr;
    // The panels into the current task's record, when the window can.
    std::function<void()> StoreCurrentTask;
    // The window's guard, on while restored rows come back.
    TUpdateSuppressionRef Guard;
    // Restored rows are probed when selected: the media libraries must be there.
    std::function<bool()> EnsureLibrariesLoaded;
    // Widgets whose changes are setting changes (the output panel).
    QWidget* SettingsPanel = nullptr;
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
