#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace engine {
class TFFEncoder;
}  // namespace engine

class QWidget;
class QTreeWidgetItem;

namespace vc {

class IUserPrompts;
class TBatchRunner;
class TEncoderRunControl;
class TTaskList;
class TTaskItem;

// The window's side of a batch: which rows go, the questions, the list's
// Progress column and the progress window. The batch itself (jobs, output
// names, checks, engine events) is TBatchRunner's; rows are found by job id.
class TBatchRun final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    engine::TFFEncoder* FFEncoderDo = nullptr;
    TTaskList* Tasks = nullptr;
    IUserPrompts* Prompts = nullptr;
    QWidget* MainWindow = nullptr;
    std::function<void()> StoreCurrentTask;  // panels into the current record
    std::function<void()> LockInterface;
    std::function<void()> UnlockInterface;
    std::function<QString()> Language;
    QString LanguagesFolder;  // where the progress window's texts come from
    // Where a task's result is logged (tests listen here too).
    std::function<void(const QString&)> Log;
    // The "Parallel conversions" choice: AutoParallel or a count; empty: one at a time.
    std::function<int()> ParallelConversions;
  };

  explicit TBatchRun(TLinks links, QObject* parent = nullptr);
  ~TBatchRun() override;

  // The Convert button: asks, then runs the checked tasks.
  void StartConversion();
  // The window is closing: true when it may. While a batch runs it asks
  // first; on Yes the batch stops and no partial output is left.
  bool MayCloseWindow();
  TBatchRunner& Runner() { return *FRunner; }

 private:
  void ShowJobProgress(int id, int percent, qint64 currentUs, qint64 totalUs, int fps);
  void ShowJobEnd(int id);
  void ShowBatchEnd();
  // The progress window's lines: every job converting now, and their speed.
  void ShowRunningJobs();
  TTaskItem* RowOfJob(int id) const;
  QString OutcomeList() const;

  TLinks FLinks;
  std::unique_ptr<TBatchRunner> FRunner;
  std::unique_ptr<TEncoderRunControl> FRunControl;
};

}  // namespace vc
