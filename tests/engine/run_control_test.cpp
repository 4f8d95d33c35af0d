// How a run reacts to the controls other threads use: a stop request in the
// middle leaves complete files, a closed run gate holds the loop, a stop
// while paused still finishes the files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "pipeline/custom_ffmpeg.h"
#include "task_fixture.h"

using namespace engine;

namespace {

class RunControl : public TTaskFixture {
protected:
  // Opens input and output on the pipeline task (not the fixture's).
  void Prepare(const std::string& input, const std::string& inputOptions, const std::string& outputOptions,
               const std::string& output) {
    Run.BuildOptionTable();
    for (bool isInput : {true, false}) {
      Run.Opts.InitParseContext();
      TOptionsContext context;
      context.Group = &Run.Opts.CurrentGroup;
      const int result = isInput ? Run.OpenInputFile(&context, inputOptions, input, "")
                                 : Run.OpenOutputFile(&context, outputOptions, output, "");
      Run.Opts.UninitParseContext();
      ASSERT_GE(result, 0) << Run.LastErrorText;
    }
  }

  // Packets of the file's first video stream as ffprobe counts them; -1 when unreadable.
  int VideoPackets(const std::string& path) {
    const std::string list = Path("count.txt");
    const std::string command = "ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                "stream=nb_read_packets -of csv=p=0 '" + path + "' > '" + list + "'";
    if (std::system(command.c_str()) != 0) return -1;
    FILE* f = std::fopen(list.c_str(), "r");
    int count = -1;
    if (f) {
      if (std::fscanf(f, "%d", &count) != 1) count = -1;
      std::fclose(f);
    }
    return count;
  }

  TCustomFFmpeg Run;
};

const char* LongSource = "testsrc2=size=160x120:rate=25:duration=600";

}  // namespace

TEST_F(RunControl, StopInTheMiddleLeavesACompleteFile) {
  const std::string out = Path("stopped.mkv");
  Prepare(LongSource, "-f lavfi", "-c:v mpeg4", out);
  Run.ProgressInterval = 10000;
  Run.OnProgressReceiver = [](TCustomFFmpeg* task, int, int, int, float, double, int64_t, int64_t duration, int64_t) {
    if (duration >= 2000000) task->StopRequested = true;
  };
  Run.RunTranscode();
  EXPECT_FALSE(Run.Finished);
  EXPECT_FALSE(Run.Failed) << Run.ErrorMessage;
  // The trailer was written: the file reads back with what was reached.
  const int packets = VideoPackets(out);
  EXPECT_GE(packets, 50);
  EXPECT_LT(packets, 25 * 600);
}

TEST_F(RunControl, ClosedGateHoldsTheLoopUntilItOpens) {
  const std::string out = Path("paused.mkv");
  Prepare("testsrc2=size=160x120:rate=25:duration=2", "-f lavfi", "-c:v mpeg4", out);
  std::atomic<int> reports{0};
  Run.OnProgressReceiver = [&](TCustomFFmpeg*, int, int, int, float, double, int64_t, int64_t, int64_t) { ++reports; };
  Run.RunGate.ResetEvent();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    Run.RunTranscode();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done);
  EXPECT_EQ(reports, 0);
  Run.RunGate.SetEvent();
  worker.join();
  EXPECT_TRUE(Run.Finished);
  EXPECT_EQ(VideoPackets(out), 50);
}

TEST_F(RunControl, StopWhilePausedStillWritesTheTrailer) {
  const std::string out = Path("stopped-paused.mkv");
  Prepare(LongSource, "-f lavfi", "-c:v mpeg4", out);
  Run.ProgressInterval = 10000;
  std::atomic<bool> paused{false};
  Run.OnProgressReceiver = [&](TCustomFFmpeg* task, int, int, int, float, double, int64_t, int64_t duration, int64_t) {
    if (duration >= 1000000 && !paused) {
      task->RunGate.ResetEvent();
      paused = true;
    }
  };
  std::thread worker([&] { Run.RunTranscode(); });
  while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A stop wakes the waiting loop, which then finishes the file.
  Run.StopRequested = true;
  Run.RunGate.SetEvent();
  worker.join();
  EXPECT_FALSE(Run.Finished);
  EXPECT_FALSE(Run.Failed) << Run.ErrorMessage;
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
  Prepare(clip, "", "-c:v mpeg4", Path("a.mkv"));
  Run.RunTranscode();
  EXPECT_FALSE(Run.Failed) << Run.ErrorMessage;
  EXPECT_GT(VideoPackets(Path("a.mkv")), 10);
}
