// One task stopped while the others go on: a running one ends stopped, one
// still waiting its turn ends without running, and the tasks after it still
// start one after another.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"

namespace {

using StopOneTask = TEncoderFixture;

// Where in the recorded events a task's start or terminate notice came.
int Place(const std::vector<TRecordedEvent>& events, TRecordedEvent::TKind kind, int task) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i].Kind == kind && events[i].TaskIndex == task) return int(i);
  return -1;
}

TEST_F(StopOneTask, AWaitingTaskIsSkippedAndTheRunningOneStoppedWhileTheLastStillRuns) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);  // read in real time: still running
  ASSERT_EQ(AddGeneratedTask(0.4, "-c:v mpeg4 -f matroska"), 1);
  ASSERT_EQ(AddGeneratedTask(0.4), 2);
  // Whether the first task still ran when the last one started. (The order
  // of the two notices proves nothing: a terminate notice travels on a
  // thread of its own and may arrive after the next task's start.)
  std::atomic<int> firstRanAtLastStart{-1};
  Encoder.SetOnStart([this, &firstRanAtLastStart](engine::TObject*, int index) {
    RecordStart(index);
    if (index == 2) firstRanAtLastStart = Encoder.GetTask(0) && Encoder.GetTask(0)->Running() ? 1 : 0;
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(PumpUntil([this] { return Encoder.GetTask(0) && Encoder.GetTask(0)->Running(); }));
  Encoder.StopTask(1);  // waiting
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 1), 0);  // its notice comes at its turn
  Encoder.StopTask(0);  // running
  ASSERT_TRUE(WaitFinal());
  std::vector<TRecordedEvent> events = RecordedEvents();
  const TRecordedEvent* first = Find(TRecordedEvent::Terminate, 0, events);
  const TRecordedEvent* skipped = Find(TRecordedEvent::Terminate, 1, events);
  const TRecordedEvent* last = Find(TRecordedEvent::Terminate, 2, events);
  ASSERT_TRUE(first && skipped && last);
  EXPECT_FALSE(first->Finished);
  EXPECT_FALSE(first->Failed) << first->ErrorMessage;
  EXPECT_FALSE(skipped->Finished);
  EXPECT_FALSE(skipped->Failed) << skipped->ErrorMessage;
  EXPECT_TRUE(last->Finished) << last->ErrorMessage;
  // One at a time, in order: the last starts after the first has ended.
  EXPECT_EQ(firstRanAtLastStart.load(), 0);
  EXPECT_LT(Place(events, TRecordedEvent::Start, 0), Place(events, TRecordedEvent::Start, 2));
  // The skipped task's output was opened but never written: it is gone.
  EXPECT_FALSE(std::filesystem::exists(Path("out1.out")));
}

TEST_F(StopOneTask, AnEndedTaskOrAFreedSlotIsLeftAlone) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(0.2), 0);
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  Encoder.StopTask(0);
  Encoder.StopTask(5);
  const TRecordedEvent* ended = nullptr;
  std::vector<TRecordedEvent> events = RecordedEvents();
  ended = Find(TRecordedEvent::Terminate, 0, events);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->Finished);
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 0), 1);
}

}  // namespace
