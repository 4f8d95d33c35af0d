// Preview audio in whole conversions through the encoder component: six
// channels reach the device as six, three are heard as stereo, encoding far
// ahead of real time keeps the backlog short, a stop or pause never waits
// for the player, and a machine without a device converts all the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "log_capture.h"

namespace {

class PreviewAudioConversion : public TEncoderFixture {
protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    TEncoderFixture::SetUp();
    Encoder.SetPreviewAudio(true);
  }
  void TearDown() override {
    TEncoderFixture::TearDown();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  // One audio task from a lavfi graph; realTime: read at its own pace.
  int AddAudioTask(const std::string& graph, const std::string& outputOptions, bool realTime) {
    engine::TInputOptions input;
    input.Options = std::string(realTime ? "-re " : "") + "-f lavfi";
    const int index = Encoder.AddTask(graph, &input);
    EXPECT_GE(index, 0) << Encoder.LastErrorText();
    engine::TOutputOptions output;
    output.Options = outputOptions;
    EXPECT_GE(Encoder.SetOutput(index, Path("out" + std::to_string(index) + ".out"), &output), 0)
        << Encoder.LastErrorText();
    return index;
  }

  // Runs the added tasks to their end; the terminate events of task 0.
  TRecordedEvent RunToEnd() {
    Encoder.StartTask(1);
    EXPECT_TRUE(PumpUntil([this] { return FinalSeen.load(); }, std::chrono::seconds(120)));
    for (const TRecordedEvent& event : RecordedEvents())
      if (event.Kind == TRecordedEvent::Terminate && event.TaskIndex == 0) return event;
    ADD_FAILURE() << "no terminate event for task 0";
    return {};
  }

  engine::TAudioPreview& Preview(int index) { return Encoder.GetTask(index)->AudioPreview; }

  TLogCapture Log;
};

}  // namespace

TEST_F(PreviewAudioConversion, SixChannels48kHzPlayThroughASixChannelFormat) {
  const std::string disk = Path("device.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", disk.c_str(), 1);
  // A constant level per channel shows each one arrives where it belongs.
  AddAudioTask("aevalsrc=exprs=0.1|0.2|0.3|0.4|0.5|0.6:sample_rate=48000:duration=1.5",
               "-c:a pcm_s16le -ar 48000 -ac 6 -f null", true);
  const TRecordedEvent end = RunToEnd();
  EXPECT_TRUE(end.Finished) << end.ErrorMessage;
  EXPECT_EQ(Preview(0).PlayerSpec().Channels, 6);
  EXPECT_EQ(Preview(0).PlayerSpec().Freq, 48000);
  // Already the player's format: no resampler.
  EXPECT_FALSE(Log.Logged("need resample"));
  EXPECT_FALSE(Log.Logged("WaveOpen() failed"));

  std::ifstream file(disk, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_EQ(bytes.size() % 12, 0u);
  const auto* samples = reinterpret_cast<const int16_t*>(bytes.data());
  int heard = 0;
  for (size_t frame = 0; frame < bytes.size() / 12; ++frame) {
    const int16_t* s = samples + frame * 6;
    bool silent = true;
    for (int c = 0; c < 6; ++c) silent &= s[c] == 0;
    if (silent) continue;
    ++heard;
    for (int c = 0; c < 6; ++c) ASSERT_NEAR(s[c], 3277 * (c + 1), 8) << "frame " << frame << " channel " << c;
  }
  EXPECT_GT(heard, 48000 / 2) << "read at its own pace, most of the audio is heard";
}

TEST_F(PreviewAudioConversion, ThreeChannelsAreResampledToStereoWithOneMessage) {
  AddAudioTask("aevalsrc=exprs=0.1|0.2|0.3:sample_rate=48000:duration=1", "-c:a pcm_s16le -ac 3 -f null", true);
  const TRecordedEvent end = RunToEnd();
  EXPECT_TRUE(end.Finished) << end.ErrorMessage;
  EXPECT_EQ(Preview(0).PlayerSpec().Channels, 2);
  EXPECT_EQ(Log.Count("need resample 48000 Hz s16 3 channels to 48000 Hz s16 2 channels"), 1);
  EXPECT_GT(Preview(0).AudioRing().TotalWritten(), 0);
}

TEST_F(PreviewAudioConversion, EncodingFarAheadOfRealTimeKeepsTheBacklogShort) {
  AddAudioTask("sine=frequency=440:sample_rate=48000:duration=120", "-c:a aac -ac 2 -f null", false);
  Encoder.StartTask(1);
  engine::TCircularBuffer& ring = Preview(0).AudioRing();
  // How long audio stays waiting in the ring (a backlog of 8192 bytes or
  // more), watched until the task ends; and in how many refills in a row the
  // player found one, which is what the rule bounds whatever the machine's speed.
  using TClock = std::chrono::steady_clock;
  TClock::time_point backlogSince{};
  double longestBacklog = 0;
  int mostRefillsWithBacklog = 0;
  const auto start = TClock::now();
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto now = TClock::now();
        mostRefillsWithBacklog = std::max(mostRefillsWithBacklog, Preview(0).AudioBacklogCount());
        if (ring.Available() >= engine::TAudioPreview::BacklogBytes) {
          if (backlogSince == TClock::time_point{}) backlogSince = now;
          longestBacklog = std::max(longestBacklog, std::chrono::duration<double>(now - backlogSince).count());
        } else {
          backlogSince = {};
        }
        return FinalSeen.load();
      },
      std::chrono::seconds(300)));
  const double runSeconds = std::chrono::duration<double>(TClock::now() - start).count();
  const int64_t encodedBytes = int64_t(120) * 48000 * 2 * 2;
  // Only fresh portions went to the player: most of the audio never did.
  EXPECT_LT(ring.TotalWritten(), encodedBytes / 2) << "run took " << runSeconds << " s";
  // A backlog never outlives the refills the rule allows: then it is dropped.
  // In wall time that is eight refills of about 85 ms on a quiet machine; a
  // loaded one delays the queue thread, so the seconds are only reported.
  EXPECT_LE(mostRefillsWithBacklog, engine::TAudioPreview::MaxBacklogRefills);
  std::printf("longest backlog %.2f s over a run of %.1f s\n", longestBacklog, runSeconds);
}

TEST_F(PreviewAudioConversion, StoppingAPausedTaskDoesNotWaitForThePlayer) {
  AddAudioTask("sine=frequency=440:sample_rate=48000:duration=60", "-c:a pcm_s16le -f null", true);
  TWatchdog watchdog(90);
  Encoder.StartTask(1);
  ASSERT_TRUE(PumpUntil([&] { return Preview(0).WavePlayer().IsOpen(); }));
  Encoder.Pause();
  EXPECT_TRUE(Preview(0).WavePlayer().Paused());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Encoder.Resume();
  EXPECT_FALSE(Preview(0).WavePlayer().Paused());
  Encoder.Pause();
  // Returns once the run has ended; the player is closed by then.
  Encoder.Stop(true);
  ASSERT_TRUE(PumpUntil([this] { return FinalSeen.load(); }));
  EXPECT_FALSE(Preview(0).WavePlayer().IsOpen());
  EXPECT_TRUE(Preview(0).AudioRing().EndOfInput());
}

TEST_F(PreviewAudioConversion, WithoutAnAudioDeviceTheConversionFinishesWithOneMessage) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AddAudioTask("sine=frequency=440:sample_rate=48000:duration=2", "-c:a aac -f null", false);
  const TRecordedEvent end = RunToEnd();
  EXPECT_TRUE(end.Finished) << end.ErrorMessage;
  EXPECT_FALSE(end.Failed);
  EXPECT_EQ(Log.Count("WaveOpen() failed: No wave audio playing devices found."), 1);
}
