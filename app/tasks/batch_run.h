#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class TFFEncoder;
struct TProgressInfo;
struct TTerminateInfo;
struct THookInfo;
}  // namespace engine

namespace vc {

class IUserPrompts;
class TEncoderRunControl;
class TTaskList;
class TTaskItem;

// The batch behind the Convert button: checks, confirmation, one engine task
// per checked and ready task record, then the progress and terminate events
// turned into the list's Progress column and the progress window.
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
  };

  explicit TBatchRun(TLinks links, QObject* parent = nullptr);
  ~TBatchRun() override;

  void BtnSaveClick();
  void FFEncoderDoProgress(const engine::TProgressInfo& info);
  void FFEncoderDoTerminate(const engine::TTerminateInfo& info);

  const std::vector<int>& TaskItemMap() const { return FTaskItemMap; }
  const std::vector<int64_t>& TaskPercents() const { return FTaskPercents; }
  int ErrorCount() const { return FErrorCount; }
  // Overall percentage: the mean of the tasks' percentages.
  int OverallPercent() const;

 private:
  TTaskItem* ItemOfTask(int taskIndex) const;
  void MarkError(int taskIndex, const QString& reason);
  void Start();

  TLinks FLinks;
  std::unique_ptr<TEncoderRunControl> FRunControl;
  std::vector<int> FTaskItemMap;
  std::vector<int64_t> FTaskPercents;
  int FErrorCount = 0;
};

}  // namespace vc
