#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vc {

// Time left for a batch of tasks run one after another, estimated from the
// encoding speed reached so far (media time written per second of running
// time, paused time left out). It gives no figure while nothing is known:
// before any media time was written, before MinimumSampleUs of running time,
// or while the length of remaining work is unknown.
//
// Fed from the batch encoder's events on one thread; the clock is injectable
// for tests (monotonic microseconds).
class TBatchTimeEstimate {
 public:
  using TClock = std::function<int64_t()>;
  // Less running time than this gives no figure: the first second of a task
  // is mostly opening files and filling encoder queues.
  static constexpr int64_t MinimumSampleUs = 1'000'000;

  explicit TBatchTimeEstimate(TClock clock = {});

  // A new batch of taskCount tasks; clock starts now. Durations already known
  // (e.g. probed sources) may be given per task, 0 or less for unknown.
  void Start(int taskCount, const std::vector<int64_t>& knownTotals = {});
  // A progress event: task taskIndex reached currentUs of totalUs (totalUs 0
  // or less: unknown).
  void Progress(int taskIndex, int64_t currentUs, int64_t totalUs);
  // A task ended: finished counts its whole length as done; a failed or
  // stopped task leaves no remaining work behind.
  void TaskEnded(int taskIndex, bool finished);
  void Pause();
  void Resume();
  bool Paused() const { return FPausedSince.has_value(); }

  // Running time so far (paused time left out), microseconds.
  int64_t ActiveUs() const;
  // Estimated time left in microseconds, or nothing while unknown.
  std::optional<int64_t> TimeLeftUs() const;

 private:
  struct TTask {
    int64_t Done = 0;    // media time written, µs
    int64_t Total = 0;   // 0 or less: unknown
    bool Ended = false;
  };

  int64_t Now() const;

  TClock FClock;
  std::vector<TTask> FTasks;
  bool FStarted = false;
  int64_t FStartUs = 0;
  int64_t FPausedUs = 0;
  std::optional<int64_t> FPausedSince;
};

// A time left as shown to the user: whole seconds rounded up, "H:MM:SS" from
// one hour on, "M:SS" below.
QString FormatTimeLeft(int64_t microseconds);

}  // namespace vc
