// Many short tasks two at a time with pauses, resumes and one stop thrown
// in at random: nothing hangs, and every task gets exactly one terminate
// notice before the final one (run under the thread sanitizer for races).
#include <map>
#include <random>

#include "encoder_fixture.h"

namespace {

using engine::TObject;
using std::chrono::milliseconds;

class EncoderStress : public TEncoderFixture {};

TEST_F(EncoderStress, FiftyShortTasksWithRandomPausesResumesAndOneStop) {
  TWatchdog watchdog(600);
  constexpr int Tasks = 50;
  for (int i = 0; i < Tasks; ++i) ASSERT_EQ(AddGeneratedTask(0.2, "-c:v mpeg4 -threads 1 -f null"), i);
  Encoder.SetProgressInterval(10);
  std::atomic<int> progress{0};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) { ++progress; });

  std::mt19937 random(20240601);
  Encoder.StartTask(2);
  bool stopped = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(500);
  while (!FinalSeen && std::chrono::steady_clock::now() < deadline) {
    engine::CheckSynchronize(static_cast<int>(random() % 15));
    switch (random() % 10) {
      case 0: Encoder.Pause(); break;
      case 1:
      case 2: Encoder.Resume(); break;
      default: break;
    }
    if (!stopped && Count(TRecordedEvent::Terminate, 30) > 0) {
      stopped = true;
      Encoder.Stop(random() % 2 == 0);
    }
  }
  Encoder.Resume();
  ASSERT_TRUE(FinalSeen) << "no final notice";
  EXPECT_TRUE(stopped);

  std::vector<TRecordedEvent> events = RecordedEvents();
  std::map<int, int> notices;
  std::map<int, int> starts;
  for (const TRecordedEvent& e : events) (e.Kind == TRecordedEvent::Terminate ? notices : starts)[e.TaskIndex]++;
  for (int i = 0; i < Tasks; ++i) {
    EXPECT_EQ(notices[i], 1) << "task " << i;
    EXPECT_LE(starts[i], 1) << "task " << i;
  }
  EXPECT_EQ(notices[-1], 1);
  EXPECT_EQ(events.back().TaskIndex, -1);
  EXPECT_EQ(events.back().Kind, TRecordedEvent::Terminate);
  EXPECT_GT(progress, 0);
}

}  // namespace
