#include "progress/batch_progress_view.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "batch/batch_runner.h"
#include "progress/frm_press.h"
#include "progress/live_preview_feed.h"

namespace vc {

TBatchProgressView::TBatchProgressView(engine::TFFEncoder& encoder, const TBatchRunner& runner, QObject* parent)
    : QObject(parent),
      FRunner(runner),
      FRunControl(std::make_unique<TEncoderRunControl>(encoder)),
      FPreviewFeed(new TLivePreviewFeed(encoder, TFrmPress::PreviewSize, this)) {}

TBatchProgressView::~TBatchProgressView() = default;

void TBatchProgressView::Show(TProgressWindowLinks links) {
  FPreviewFeed->SetEnabled(false);  // unchecked at the start of every batch
  links.RunControl = FRunControl.get();
  ShowProgressWindow(links);
  StartProgressTimeLeft(FRunner.SubmittedCount(), FRunner.SubmittedExpectedDurations());
  TFrmPress* window = TFrmPress::Instance();
  if (!window) return;
  connect(window, &TFrmPress::Closed, this, [this] {
    FPreviewFeed->SetEnabled(false);
    emit Closed();
  });
  connect(window, &TFrmPress::PreviewToggled, FPreviewFeed, &TLivePreviewFeed::SetEnabled);
  connect(FPreviewFeed, &TLivePreviewFeed::Picture, window, &TFrmPress::ShowPicture, Qt::UniqueConnection);
  connect(window, &TFrmPress::OpenFolderClicked, this, &TBatchProgressView::OpenFolderClicked);
}

void TBatchProgressView::JobProgress(int id, qint64 currentUs, qint64 totalUs, int /*fps: all running jobs are shown*/) {
  ReportProgressTime(FRunner.SubmittedIndex(id), currentUs, totalUs);
  ShowRunningJobs();
}

void TBatchProgressView::JobEnded(int id) {
  const TBatchJob* job = FRunner.Job(id);
  const int index = FRunner.SubmittedIndex(id);
  if (job && index >= 0) ReportProgressTaskEnded(index, JobKeptOutput(*job));
  if (FRunner.Running()) ShowRunningJobs();
}

void TBatchProgressView::ShowRunningJobs() {
  QStringList names;
  int fps = -1;  // side by side: the pictures per second of all together
  for (int running : FRunner.RunningJobIds()) {
    const TBatchJob* job = FRunner.Job(running);
    names << QFileInfo(job->ShownName()).fileName();
    if (job->Fps >= 0) fps = std::max(fps, 0) + job->Fps;
  }
  if (names.isEmpty()) return;
  // No video encoded (an audio output): no pictures per second to show.
  const QString speed = fps >= 0 ? QString::number(fps) + QStringLiteral("FPS") : QString();
  UpdateProgressWindow(FRunner.BatchPercent(), names.join(QLatin1Char('\n')), speed);
}

void TBatchProgressView::BatchEnded(const QString& details, bool withFolder) {
  FPreviewFeed->SetEnabled(false);
  SetProgressPercent(100);
  ShowProgressDone(FRunner.CountIn(TJobState::Failed), FRunner.CountIn(TJobState::DoneWithWarning), details);
  if (TFrmPress* window = TFrmPress::Instance(); window && withFolder) window->OfferOpenFolder();
}

}  // namespace vc
