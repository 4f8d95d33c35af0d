/*
 * Drives one progress window per batch from the runner's job events. Show creates the window on
 * first use and wires it: the preview check box switches the live preview feed, the feed's
 * pictures go back to the window, and Open folder is passed on. Show then starts the window's
 * batch clock from the runner's submitted jobs. JobProgress and JobEnded feed the window's time
 * estimate by each job's submitted index, then redraw the running jobs' names and combined speed;
 * BatchEnded switches the window to its finished state. FWindow is a QPointer, so once the window
 * has closed or been dropped, every call that needs it does nothing.
 */
#include "progress/batch_progress_view.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "batch/batch_runner.h"
#include "progress/frm_press.h"
#include "progress/live_preview_feed.h"

namespace vc {

TBatchProgressView::TBatchProgressView(engine::TFFEncoder& encoder, TBatchRunner& runner, QObject* parent)
    : QObject(parent),
      FRunner(runner),
      FPreviewFeed(new TLivePreviewFeed(encoder, TFrmPress::PreviewSize, this)) {}

// If the window has already deleted itself, the QPointer reads null and the delete does nothing.
TBatchProgressView::~TBatchProgressView() { delete FWindow.data(); }

void TBatchProgressView::Show(TProgressWindowLinks links, QWidget* mainWindow) {
  FPreviewFeed->SetEnabled(false);  // unchecked at the start of every batch
  if (!FWindow) {
    // The runner replaces any run control the caller put in links, so the window's Pause, Resume
    // and Cancel always reach it.
    links.RunControl = &FRunner;
    FWindow = new TFrmPress(std::move(links), mainWindow);
    connect(FWindow, &TFrmPress::Closed, this, [this] {
      // Closed is final: the window deletes itself and the next batch gets a new one.
      FWindow = nullptr;
      FPreviewFeed->SetEnabled(false);
      emit Closed();
    });
    connect(FWindow, &TFrmPress::PreviewToggled, FPreviewFeed, &TLivePreviewFeed::SetEnabled);
    connect(FPreviewFeed, &TLivePreviewFeed::Picture, FWindow, &TFrmPress::ShowPicture);
    connect(FWindow, &TFrmPress::OpenFolderClicked, this, &TBatchProgressView::OpenFolderClicked);
  }
  FWindow->ShowOverMain();
  // This runs on every Show, also for a window that is shown again, so the estimate restarts from
  // the runner's current submitted count and expected durations.
  FWindow->StartBatchClock(FRunner.SubmittedCount(), FRunner.SubmittedExpectedDurations());
}

void TBatchProgressView::JobProgress(int id, qint64 currentUs, qint64 totalUs, int /*fps: all running jobs are shown*/) {
  // The job id becomes its position among the submitted jobs, which is the key the window's
  // estimate uses.
  if (FWindow) FWindow->ReportTaskProgress(FRunner.SubmittedIndex(id), currentUs, totalUs);
  ShowRunningJobs();
}

void TBatchProgressView::JobEnded(int id) {
  const TBatchJob* job = FRunner.Job(id);
  const int index = FRunner.SubmittedIndex(id);
  // A job the runner no longer knows, or one with no submitted index (below zero), is not
  // reported.
  if (FWindow && job && index >= 0) FWindow->ReportTaskEnded(index, JobKeptOutput(*job));
  // After the last job ends nothing is running, so the lines keep their last text until BatchEnded
  // replaces them.
  if (FRunner.Running()) ShowRunningJobs();
}

void TBatchProgressView::ShowRunningJobs() {
  if (!FWindow) return;
  QStringList names;
  int fps = -1;  // side by side: the pictures per second of all together
  for (int running : FRunner.RunningJobIds()) {
    const TBatchJob* job = FRunner.Job(running);
    names << QFileInfo(job->ShownName()).fileName();
    // fps stays -1 while no job reports a rate. The first rate of 0 or more lifts it to 0 before
    // adding, so jobs at 25, 30 and -1 give 55.
    if (job->Fps >= 0) fps = std::max(fps, 0) + job->Fps;
  }
  // With nothing running, the window keeps the lines it last showed.
  if (names.isEmpty()) return;
  // No video encoded (an audio output): no pictures per second to show.
  const QString speed = fps >= 0 ? QString::number(fps) + QStringLiteral("FPS") : QString();
  FWindow->UpdateProgress(FRunner.BatchPercent(), names.join(QLatin1Char('\n')), speed);
}

void TBatchProgressView::BatchEnded(const QString& details, bool withFolder) {
  FPreviewFeed->SetEnabled(false);
  if (!FWindow) return;
  FWindow->SetPercent(100);
  FWindow->ShowDone(FRunner.CountIn(TJobState::Failed), FRunner.CountIn(TJobState::DoneWithWarning), details);
  if (withFolder) FWindow->OfferOpenFolder();
}

void TBatchProgressView::FollowMainWindow(int left, int top) {
  if (FWindow) FWindow->FollowMain(left, top);
}

// deleteLater skips closeEvent, so no cancel question is asked and Closed is not emitted. Clearing
// FWindow now stops later calls from reaching the window before it is deleted.
void TBatchProgressView::DropWindow() {
  if (FWindow) FWindow->deleteLater();
  FWindow = nullptr;
}

}  // namespace vc
