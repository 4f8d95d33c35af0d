#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace engine {
class TFFEncoder;
}  // namespace engine

namespace vc {

class IDesktopServices;
class ISourceView;
class TBatchProgressView;
class TBatchRows;
class TBatchRunner;
class TLivePreviewFeed;
class TParallelChoice;
class TTaskList;
class TWindowPrompts;

// The window's side of a batch: which rows go, the questions, the rows'
// live states, the progress window and the desktop's notice at the end. The
// batch itself (jobs, output names, checks, engine events) is
// TBatchRunner's; the tasks are the session's, in the rows' order; rows are
// found by job id.
class TBatchRun final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    engine::TFFEncoder* FFEncoderDo = nullptr;
    TTaskList* Tasks = nullptr;
    ISourceView* Source = nullptr;  // the rows' context menu
    // What the panels show goes into the shown task before a batch reads the session.
    std::function<void()> StoreShownTask;
    const TWindowPrompts* Prompts = nullptr;  // the progress window opens over its window
    const QString* Language = nullptr;  // the window's current language
    QString LanguagesFolder;  // where the progress window's texts come from
    const TParallelChoice* Parallel = nullptr;  // the "Parallel conversions" choice; none: one at a time
  };

  explicit TBatchRun(TLinks links, QObject* parent = nullptr);
  ~TBatchRun() override;

  // The Convert button: asks, then runs the checked tasks.
  void StartConversion();
  // The window is closing: true when it may. While a batch runs it asks
  // first; on Yes the batch stops and no partial output is left.
  bool MayCloseWindow();
  // The progress window, which this batch run owns, keeps its place over
  // the main window at (left, top).
  void FollowMainWindow(int left, int top);
  // The main window is closing: the progress window goes with it.
  void DropProgressWindow();
  TBatchRunner& Runner() { return *FRunner; }
  TBatchRows& Rows() { return *FRows; }
  TLivePreviewFeed& PreviewFeed();
  // Where folders open and notifications go (tests give a fake); nullptr:
  // the real desktop.
  void SetDesktop(IDesktopServices* desktop);

 signals:
  // The rest of the window is locked while the batch runs (the list stays
  // readable) and unlocked when the progress window closes.
  void LockRequested();
  void UnlockRequested();
  // A task's result, one line (the window logs it; tests listen).
  void ResultLogged(const QString& line);

 private:
  void ShowProgress();
  void ShowJobProgress(int id, int percent, qint64 currentUs, qint64 totalUs, int fps);
  void ShowJobEnd(int id);
  void ShowBatchEnd();
  QString OutcomeList() const;

  TLinks FLinks;
  std::unique_ptr<TBatchRunner> FRunner;
  std::unique_ptr<IDesktopServices> FSystemDesktop;
  IDesktopServices* FDesktop = nullptr;
  TBatchRows* FRows = nullptr;
  TBatchProgressView* FProgress = nullptr;
};

}  // namespace vc
