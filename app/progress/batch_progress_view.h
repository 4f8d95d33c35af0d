#pragma once
// The progress window of one batch as the runner's events move it: overall
// percentage, the file being written, speed, time left, the end, the live
// preview while its check box is on, and Open folder at the end. The view
// owns the window; the window's Pause, Resume and Cancel go to the runner.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace engine {
class TFFEncoder;
}

namespace vc {

class TBatchRunner;
class TFrmPress;
class TLivePreviewFeed;
struct TProgressWindowLinks;

class TBatchProgressView final : public QObject {
  Q_OBJECT
 public:
  // The encoder feeds the live preview; both must outlive the view.
  TBatchProgressView(engine::TFFEncoder& encoder, TBatchRunner& runner, QObject* parent = nullptr);
  // The window goes with the view.
  ~TBatchProgressView() override;

  // Opens the window for the batch just started, its run control the
  // runner, over mainWindow; a window still open is shown again, not doubled.
  void Show(TProgressWindowLinks links, QWidget* mainWindow = nullptr);
  void JobProgress(int id, qint64 currentUs, qint64 totalUs, int fps);
  void JobEnded(int id);
  // details: the finished label's tool tip; withFolder: Open folder is offered.
  void BatchEnded(const QString& details, bool withFolder);
  // The main window moved to (left, top): the progress window keeps its offset.
  void FollowMainWindow(int left, int top);
  // The main window is closing: its progress window goes, without a question.
  void DropWindow();
  TLivePreviewFeed& PreviewFeed() { return *FPreviewFeed; }

 signals:
  void Closed();
  void OpenFolderClicked();

 private:
  // The window's lines: every job converting now, and their speed together.
  void ShowRunningJobs();

  TBatchRunner& FRunner;
  TLivePreviewFeed* FPreviewFeed = nullptr;
  // Open from Show until it closes; nullptr between batches.
  QPointer<TFrmPress> FWindow;
};

}  // namespace vc
