// Progress of a run: the receiver is called at most once per interval and
// once at the end, the values before any picture, outputs of unknown size,
// the progress text output, and the statistics at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline_fixture.h"

namespace {

using engine::TCustomFFmpeg;

struct TProgressCall {
  std::chrono::steady_clock::time_point When;
  int FileIndex;
  int CurrentFrame;
  int CurrentFps;
  float Quality;
  double BitRate;
  int64_t CurrentSize;
  int64_t CurrentDuration;
  int64_t TotalDuration;
};

class ProgressReport : public TPipelineFixture {
protected:
  // Two seconds of 25 fps video and of sound.
  std::string MakeClip() {
    return Make("clip.mkv",
                "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=duration=2 -c:v mpeg4 -c:a mp2 "
                "-shortest");
  }
  std::string MakeVideoOnly() {
    return Make("video.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -c:v mpeg4");
  }

  void Receive() {
    Task->OnProgressReceiver = [this](TCustomFFmpeg* task, int fileIndex, int frame, int fps, float quality,
                                      double bitRate, int64_t size, int64_t duration, int64_t total) {
      EXPECT_EQ(task, Task.get());
      Calls.push_back({std::chrono::steady_clock::now(), fileIndex, frame, fps, quality, bitRate, size, duration,
                       total});
    };
  }

  std::vector<TProgressCall> Calls;
};

}  // namespace

TEST_F(ProgressReport, ReceiverIsRateLimitedAndTheLastCallReachesTheTotal) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeVideoOnly(), "-re", "-c:v mpeg4", Path("out.mkv")));
  Task->ProgressInterval = 200000;
  Receive();
  const auto start = std::chrono::steady_clock::now();
  Task->RunTranscode();
  const auto end = std::chrono::steady_clock::now();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Task->Finished);

  // Played at its own speed, the two seconds give several periodic reports,
  // at most one per interval, and the last one.
  ASSERT_GE(Calls.size(), 3u);
  const double elapsed = std::chrono::duration<double>(end - start).count();
  EXPECT_LE(static_cast<double>(Calls.size()), elapsed / 0.2 + 1);

  for (const TProgressCall& call : Calls) {
    EXPECT_EQ(call.FileIndex, -1);
    EXPECT_EQ(call.TotalDuration, Calls.back().TotalDuration);
    EXPECT_GE(call.CurrentSize, 0);
  }
  const TProgressCall& last = Calls.back();
  EXPECT_NEAR(static_cast<double>(last.TotalDuration), 2000000.0, 40000.0);
  // The end reaches the expected length within one picture.
  EXPECT_NEAR(static_cast<double>(last.CurrentDuration), static_cast<double>(last.TotalDuration), 40000.0);
  EXPECT_EQ(last.CurrentFrame, 50);
  EXPECT_GE(last.CurrentFps, 0);
  EXPECT_GT(last.CurrentSize, 0);
  EXPECT_GT(last.BitRate, 0);
  EXPECT_EQ(last.CurrentSize, static_cast<int64_t>(std::filesystem::file_size(Path("out.mkv"))));

  // With a receiver, only the last report line reaches the log.
  EXPECT_EQ(Log.Count(" bitrate="), 1);
  EXPECT_TRUE(Log.Logged("frame=   50 fps="));
  EXPECT_TRUE(Log.Logged("video:"));
  EXPECT_TRUE(Log.Logged("50 frames successfully decoded, 0 decoding errors"));
}

TEST_F(ProgressReport, FirstCallArmsTheTimerAndLaterOnesWaitForTheInterval) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeVideoOnly(), "", "-c:v mpeg4", Path("out.mkv")));
  Task->ProgressInterval = 200000;
  Receive();
  // Steps every 10 ms for one second, by the run's clock.
  for (int64_t now = 0; now <= 1000000; now += 10000) Task->PrintReport(false, 0, now);
  EXPECT_EQ(Calls.size(), 5u);  // at 0.2, 0.4, 0.6, 0.8 and 1.0 s
  // The last report is never held back.
  Task->PrintReport(true, 0, 1005000);
  EXPECT_EQ(Calls.size(), 6u);
  // Nothing was written yet: no picture, no time.
  for (const TProgressCall& call : Calls) {
    EXPECT_EQ(call.CurrentFrame, -1);
    EXPECT_EQ(call.CurrentFps, -1);
    EXPECT_EQ(call.CurrentDuration, 0);
    EXPECT_EQ(call.BitRate, -1);
  }
  EXPECT_TRUE(Log.Logged("time=N/A bitrate=N/A speed=N/A"));
}

TEST_F(ProgressReport, OutputWithoutPicturesReportsNoFrameAndNoRate) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeClip(), "", "-vn -c:a mp2", Path("sound.mka")));
  Task->ProgressInterval = 1;
  Receive();
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  ASSERT_FALSE(Calls.empty());
  for (const TProgressCall& call : Calls) {
    EXPECT_EQ(call.CurrentFrame, -1);
    EXPECT_EQ(call.CurrentFps, -1);
  }
  EXPECT_NEAR(static_cast<double>(Calls.back().CurrentDuration), 2000000.0, 60000.0);
  EXPECT_FALSE(Log.Logged("frame="));
}

TEST_F(ProgressReport, OutputOfUnknownSizeReportsNoSizeAndNoBitRate) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeVideoOnly(), "", "-f null", "-"));
  Receive();
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().CurrentSize, 0);
  EXPECT_EQ(Calls.back().BitRate, -1);
  EXPECT_TRUE(Log.Logged("size=N/A time="));
  EXPECT_TRUE(Log.Logged("bitrate=N/A"));
}

TEST_F(ProgressReport, OutputThatGotNothingSaysSo) {
  // The output starts after the input has ended.
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeVideoOnly(), "", "-ss 10 -c:v mpeg4", Path("empty.avi")));
  Task->RunTranscode();
  EXPECT_TRUE(Log.Logged("Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)"));
  EXPECT_TRUE(Log.Logged("video:0kB audio:0kB subtitle:0kB other streams:0kB global headers:0kB muxing overhead: "));
}

TEST_F(ProgressReport, ProgressTextEndsWithProgressEnd) {
  ASSERT_NO_FATAL_FAILURE(
      Prepare(MakeVideoOnly(), "", "-progress " + Path("progress.txt") + " -c:v mpeg4", Path("out.mkv")));
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_EQ(Task->ProgressAvio, nullptr);

  std::ifstream file(Path("progress.txt"));
  std::stringstream text;
  text << file.rdbuf();
  const std::string content = text.str();
  ASSERT_FALSE(content.empty());
  EXPECT_EQ(content.substr(content.size() - 13), "progress=end\n") << content;
  for (const char* key : {"frame=50\n", "fps=", "stream_0_0_q=", "bitrate=", "total_size=", "out_time_us=",
                          "out_time_ms=", "out_time=00:00:01.9", "dup_frames=0\n", "drop_frames=0\n", "speed="})
    EXPECT_NE(content.find(key), std::string::npos) << key << " in\n" << content;
}

TEST_F(ProgressReport, StatisticsListEveryFileAndStream) {
  Log.Logger.SetLogLevel(engine::llVerbose);
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeClip(), "", "-c:v mpeg4 -c:a copy", Path("out.mkv")));
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Log.Logged("Input file #0 ("));
  EXPECT_TRUE(Log.Logged("  Input stream #0:0 (video): 50 packets read ("));
  EXPECT_TRUE(Log.Logged("50 frames decoded; "));
  EXPECT_TRUE(Log.Logged("Output file #0 ("));
  EXPECT_TRUE(Log.Logged("  Output stream #0:0 (video): 50 frames encoded; 50 packets muxed ("));
  // The copied sound is muxed, not encoded.
  EXPECT_TRUE(Log.Logged("  Output stream #0:1 (audio): "));
  EXPECT_FALSE(Log.Logged("  Output stream #0:1 (audio): 0 frames encoded"));
  EXPECT_TRUE(Log.Logged(") muxed"));
  EXPECT_TRUE(Log.Logged("muxing overhead: "));
  EXPECT_FALSE(Log.Logged("Output file is empty"));
}
