#include "core/batch_time_estimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vc {

namespace {

int64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TBatchTimeEstimate::TBatchTimeEstimate(TClock clock)
    : FClock(clock ? std::move(clock) : TClock(SteadyMicroseconds)) {}

int64_t TBatchTimeEstimate::Now() const { return FClock(); }

void TBatchTimeEstimate::Start(int taskCount, const std::vector<int64_t>& knownTotals) {
  FTasks.assign(static_cast<size_t>(std::max(taskCount, 0)), TTask{});
  for (size_t i = 0; i < FTasks.size() && i < knownTotals.size(); ++i)
    FTasks[i].Total = knownTotals[i];
  FStarted = true;
  FStartUs = Now();
  FPausedUs = 0;
  FPausedSince.reset();
}

void TBatchTimeEstimate::Progress(int taskIndex, int64_t currentUs, int64_t totalUs) {
  if (taskIndex < 0 || static_cast<size_t>(taskIndex) >= FTasks.size()) return;
  TTask& task = FTasks[static_cast<size_t>(taskIndex)];
  if (task.Ended) return;
  if (totalUs > 0) task.Total = totalUs;
  // The output time only grows; a late or reordered report must not undo work.
  task.Done = std::max(task.Done, std::max<int64_t>(currentUs, 0));
  if (task.Total > 0) task.Done = std::min(task.Done, task.Total);
}

void TBatchTimeEstimate::TaskEnded(int taskIndex, bool finished) {
  if (taskIndex < 0 || static_cast<size_t>(taskIndex) >= FTasks.size()) return;
  TTask& task = FTasks[static_cast<size_t>(taskIndex)];
  if (finished && task.Total > 0) task.Done = task.Total;
  // What a failed or stopped task did was still running time well spent for
  // the speed; what it did not do is no longer work left.
  task.Total = task.Done;
  task.Ended = true;
}

void TBatchTimeEstimate::Pause() {
  if (!FStarted || FPausedSince) return;
  FPausedSince = Now();
}

void TBatchTimeEstimate::Resume() {
  if (!FPausedSince) return;
  FPausedUs += std::max<int64_t>(Now() - *FPausedSince, 0);
  FPausedSince.reset();
}

int64_t TBatchTimeEstimate::ActiveUs() const {
  if (!FStarted) return 0;
  const int64_t end = FPausedSince ? *FPausedSince : Now();
  return std::max<int64_t>(end - FStartUs - FPausedUs, 0);
}

std::optional<int64_t> TBatchTimeEstimate::TimeLeftUs() const {
  if (!FStarted || FTasks.empty()) return std::nullopt;
  const int64_t active = ActiveUs();
  if (active < MinimumSampleUs) return std::nullopt;

  int64_t done = 0;
  int64_t left = 0;
  for (const TTask& task : FTasks) {
    done += task.Done;
    if (task.Ended) continue;
    // A task whose length is not known yet makes any figure a guess.
    if (task.Total <= 0) return std::nullopt;
    left += task.Total - task.Done;
  }
  if (done <= 0) return std::nullopt;
  if (left <= 0) return int64_t{0};
  // Running time per media time so far, applied to the media time left.
  const double perMediaUs = static_cast<double>(active) / static_cast<double>(done);
  return static_cast<int64_t>(std::llround(perMediaUs * static_cast<double>(left)));
}

QString FormatTimeLeft(int64_t microseconds) {
  const int64_t seconds = std::max<int64_t>((microseconds + 999'999) / 1'000'000, 0);
  const int64_t hours = seconds / 3600;
  const int64_t minutes = (seconds / 60) % 60;
  const int64_t secs = seconds % 60;
  if (hours > 0)
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(minutes).arg(secs, 2, 10, QLatin1Char('0'));
}

}  // namespace vc
