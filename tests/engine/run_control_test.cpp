// How a run reacts to the controls other threads use: a stop request in the
// middle leaves complete files, a closed run gate holds the loop, a stop
// while paused still finishes the files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "pipeline_fixture.h"

using namespace engine;

namespace {

using RunControl = TPipelineFixture;

const char* LongSource = "testsrc2=size=160x120:rate=25:duration=600";

}  // namespace

TEST_F(RunControl, StopInTheMiddleLeavesACompleteFile) {
  const std::string out = Path("stopped.mkv");
  ASSERT_NO_FATAL_FAILURE(Prepare(LongSource, "-f lavfi", "-c:v mpeg4", out));
  Task->ProgressInterval = 10000;
  Task->OnProgressReceiver = [](TCustomFFmpeg* task, int, int, int, float, double, int64_t, int64_t duration, int64_t) {
    if (duration >= 2000000) task->StopRequested = true;
  };
  Task->RunTranscode();
  EXPECT_FALSE(Task->Finished);
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  // The trailer was written: the file reads back with what was reached.
  const int packets = VideoPackets(out);
  EXPECT_GE(packets, 50);
  EXPECT_LT(packets, 25 * 600);
}

TEST_F(RunControl, ClosedGateHoldsTheLoopUntilItOpens) {
  const std::string out = Path("paused.mkv");
  ASSERT_NO_FATAL_FAILURE(Prepare("testsrc2=size=160x120:rate=25:duration=2", "-f lavfi", "-c:v mpeg4", out));
  std::atomic<int> reports{0};
  Task->OnProgressReceiver = [&](TCustomFFmpeg*, int, int, int, float, double, int64_t, int64_t, int64_t) {
    ++reports;
  };
  Task->RunGate.ResetEvent();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Task->RunTranscode();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done);
  EXPECT_EQ(reports, 0);
  Task->RunGate.SetEvent();
  worker.join();
  EXPECT_TRUE(Task->Finished);
  EXPECT_EQ(VideoPackets(out), 50);
}

TEST_F(RunControl, StopWhilePausedStillWritesTheTrailer) {
  const std::string out = Path("stopped-paused.mkv");
  ASSERT_NO_FATAL_FAILURE(Prepare(LongSource, "-f lavfi", "-c:v mpeg4", out));
  Task->ProgressInterval = 10000;
  std::atomic<bool> paused{false};
  Task->OnProgressReceiver = [&](TCustomFFmpeg* task, int, int, int, float, double, int64_t, int64_t duration,
                                 int64_t) {
    if (duration >= 1000000 && !paused) {
      task->RunGate.ResetEvent();
      paused = true;
    }
  };
  std::thread worker([&] { Task->RunTranscode(); });
  while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A stop wakes the waiting loop, which then finishes the file.
  Task->StopRequested = true;
  Task->RunGate.SetEvent();
  worker.join();
  EXPECT_FALSE(Task->Finished);
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_GE(VideoPackets(out), 25);
}

TEST_F(RunControl, GarbageInTheMiddleConvertsWhatDecodes) {
  // A file with garbage in the middle: decodes with errors, or fails with -xerror.
  const std::string clip = Make("clip.avi", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v mjpeg");
  {
    FILE* f = std::fopen(clip.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, size / 2, SEEK_SET);
    for (int i = 0; i < 4096; ++i) std::fputc(i * 7 & 0xff, f);
    std::fclose(f);
  }
  ASSERT_NO_FATAL_FAILURE(Prepare(clip, "", "-c:v mpeg4", Path("a.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_GT(VideoPackets(Path("a.mkv")), 10);
}
