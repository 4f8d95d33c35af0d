#pragma once
// The progress window of one batch as the runner's events move it: overall
// percentage, the file being written, speed, time left, the end, the live
// preview while its check box is on, and Open folder at the end.
#include <QObject>
#include <QString>
#include <memory>

namespace engine {
class TFFEncoder;
}

namespace vc {

class TBatchRunner;
class TEncoderRunControl;
class TLivePreviewFeed;
struct TProgressWindowLinks;

class TBatchProgressView final : public QObject {
  Q_OBJECT
 public:
  TBatchProgressView(engine::TFFEncoder& encoder, const TBatchRunner& runner, QObject* parent = nullptr);
  ~TBatchProgressView() override;

  // Opens the window for the batch just started (RunControl is filled in).
  void Show(TProgressWindowLinks links);
  void JobProgress(int id, qint64 currentUs, qint64 totalUs, int fps);
  void JobEnded(int id);
  // details: the finished label's tool tip; withFolder: Open folder is offered.
  void BatchEnded(const QString& details, bool withFolder);
  TLivePreviewFeed& PreviewFeed() { return *FPreviewFeed; }

 signals:
  void Closed();
  void OpenFolderClicked();

 private:
  // The window's lines: every job converting now, and their speed together.
  void ShowRunningJobs();

  const TBatchRunner& FRunner;
  std::unique_ptr<TEncoderRunControl> FRunControl;
  TLivePreviewFeed* FPreviewFeed = nullptr;
};

}  // namespace vc
