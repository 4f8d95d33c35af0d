// The audio side of the live preview on a bare task: frames brought into
// the player's format, the backlog rule that keeps what is heard close to
// what is encoded, silence at once when no more audio will come, and the
// player closed when the preview goes off or the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <vector>

#include "pipeline/custom_ffmpeg.h"
#include "task_fixture.h"

using engine::TAudioPreview;
using engine::TCustomFFmpeg;

namespace {

struct TFrameOwner {
  void operator()(AVFrame* frame) const { ff::av_frame_free(&frame); }
};
using TFrame = std::unique_ptr<AVFrame, TFrameOwner>;
struct TContextOwner {
  void operator()(AVCodecContext* ctx) const { ff::avcodec_free_context(&ctx); }
};
using TContext = std::unique_ptr<AVCodecContext, TContextOwner>;

// samples of a constant value per channel, in the given format.
TFrame MakeFrame(int rate, int channels, AVSampleFormat format, int samples) {
  TFrame frame(ff::av_frame_alloc());
  frame->nb_samples = samples;
  frame->format = format;
  frame->sample_rate = rate;
  ff::av_channel_layout_default(&frame->ch_layout, channels);
  EXPECT_GE(ff::av_frame_get_buffer(frame.get(), 0), 0);
  if (format == AV_SAMPLE_FMT_S16) {
    auto* data = reinterpret_cast<int16_t*>(frame->data[0]);
    for (int i = 0; i < samples * channels; ++i) data[i] = int16_t(1000 * (i % channels + 1));
  } else {
    for (int c = 0; c < channels; ++c) {
      auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int i = 0; i < samples; ++i) plane[i] = 0.1f * float(c + 1);
    }
  }
  return frame;
}

TContext MakeEncoder(int rate, int channels) {
  TContext enc(ff::avcodec_alloc_context3(nullptr));
  enc->sample_rate = rate;
  ff::av_channel_layout_default(&enc->ch_layout, channels);
  return enc;
}

class AudioPreviewTest : public TScratchFixture {
protected:
  void SetUp() override {
    TScratchFixture::SetUp();
    ASSERT_TRUE(engine::FFLoader().LoadLib(engine::libSDL2)) << engine::FFLoader().LoadErrorText();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    TScratchFixture::TearDown();
  }
};

}  // namespace

TEST_F(AudioPreviewTest, FramesInThePlayersFormatPassAsTheyAreOthersAreResampledWithOneMessage) {
  TCustomFFmpeg task;
  engine::TPlayerAudioConverter converter(&task);
  converter.SetPlayerFormat({48000, 2, AV_SAMPLE_FMT_S16});

  // Same format: the frame's own samples, counted by samples (not the
  // padded line size).
  TFrame stereo = MakeFrame(48000, 2, AV_SAMPLE_FMT_S16, 1000);
  const uint8_t* data = nullptr;
  EXPECT_EQ(converter.ConvertForPlayer(stereo.get(), 48000, data), 1000 * 2 * 2);
  EXPECT_EQ(data, stereo->data[0]);
  EXPECT_FALSE(converter.HasResampler());

  // Three channels: down to stereo, one resampler for all such frames.
  TFrame three = MakeFrame(48000, 3, AV_SAMPLE_FMT_S16, 1024);
  for (int i = 0; i < 10; ++i) {
    const int bytes = converter.ConvertForPlayer(three.get(), 48000, data);
    EXPECT_EQ(bytes, 1024 * 2 * 2);
    EXPECT_NE(data, three->data[0]);
  }
  EXPECT_EQ(Log.Count("need resample 48000 Hz s16 3 channels to 48000 Hz s16 2 channels"), 1);
  const auto* samples = reinterpret_cast<const int16_t*>(data);
  EXPECT_NE(samples[100], 0);
  EXPECT_NE(samples[101], 0);

  // Another input format makes a new resampler, said once more.
  TFrame planar = MakeFrame(44100, 3, AV_SAMPLE_FMT_FLTP, 441);
  converter.ConvertForPlayer(planar.get(), 44100, data);
  converter.ConvertForPlayer(planar.get(), 44100, data);
  EXPECT_EQ(Log.Count("need resample 44100 Hz fltp 3 channels to 48000 Hz s16 2 channels"), 1);

  // A frame no resampler can take fails the conversion with its messages.
  TFrame rateless = MakeFrame(0, 2, AV_SAMPLE_FMT_FLTP, 100);
  EXPECT_EQ(converter.ConvertForPlayer(rateless.get(), 0, data), -1);
  EXPECT_TRUE(Log.Logged("swr_init() failed"));
  EXPECT_TRUE(Log.Logged("Can not resample 0 Hz fltp 2 channels to 48000 Hz s16 2 channels"));
}

TEST_F(AudioPreviewTest, ABacklogThatOutlastsEightRefillsIsDroppedAndStopsNewAudioMeanwhile) {
  TCustomFFmpeg task;
  task.PreviewAudio = true;
  TAudioPreview& preview = task.AudioPreview;
  // The task is paused, so the device stays paused: only this test refills.
  preview.Pause();
  TContext enc = MakeEncoder(48000, 2);
  TFrame frame = MakeFrame(48000, 2, AV_SAMPLE_FMT_S16, 1024);
  const int64_t frameBytes = 1024 * 2 * 2;
  for (int i = 0; i < 64; ++i) preview.FeedPreviewAudio(frame.get(), enc.get());
  ASSERT_TRUE(preview.WavePlayer().IsOpen()) << preview.WavePlayer().LastError();
  EXPECT_TRUE(preview.WavePlayer().Paused());
  EXPECT_EQ(preview.PlayerSpec().Channels, 2);
  EXPECT_EQ(preview.PlayerSpec().Freq, 48000);
  engine::TCircularBuffer& ring = preview.AudioRing();
  EXPECT_EQ(ring.Available(), 64 * frameBytes);

  const int buffer = preview.WavePlayer().BufferSize();
  std::vector<uint8_t> out(static_cast<size_t>(buffer));
  for (int refill = 1; refill <= 7; ++refill) {
    TAudioPreview::PlayerFill(&preview, out.data(), buffer);
    EXPECT_EQ(preview.AudioBacklogCount(), refill);
    EXPECT_EQ(ring.TotalRead(), int64_t(refill) * buffer);
    // Meanwhile new audio would only lengthen the backlog.
    preview.FeedPreviewAudio(frame.get(), enc.get());
    EXPECT_EQ(ring.TotalWritten(), 64 * frameBytes);
  }
  TAudioPreview::PlayerFill(&preview, out.data(), buffer);
  EXPECT_EQ(preview.AudioBacklogCount(), 0);
  EXPECT_EQ(ring.Available(), 0) << "the stale rest is dropped";
  EXPECT_EQ(ring.TotalRead(), 8 * int64_t(buffer));
  // Fresh audio is taken again.
  for (int i = 0; i < 5; ++i) preview.FeedPreviewAudio(frame.get(), enc.get());
  EXPECT_EQ(ring.Available(), 5 * frameBytes);

  // A short remainder is no backlog.
  TAudioPreview::PlayerFill(&preview, out.data(), buffer);
  EXPECT_EQ(ring.Available(), 5 * frameBytes - buffer);
  EXPECT_EQ(preview.AudioBacklogCount(), 0);

  // An input read at its own pace always adds its audio.
  for (int i = 0; i < 16; ++i) preview.FeedPreviewAudio(frame.get(), enc.get());
  TAudioPreview::PlayerFill(&preview, out.data(), buffer);
  ASSERT_EQ(preview.AudioBacklogCount(), 1);
  task.RateEmuUsed = true;
  const int64_t written = ring.TotalWritten();
  preview.FeedPreviewAudio(frame.get(), enc.get());
  EXPECT_EQ(ring.TotalWritten(), written + frameBytes);
}

TEST_F(AudioPreviewTest, NoFillWaitsOnceTheTaskStopsEndsOrTheAudioPreviewIsOff) {
  enum TWhy { Stop, Finish, Off, RunEnd };
  for (const TWhy why : {Stop, Finish, Off, RunEnd}) {
    TCustomFFmpeg task;
    task.PreviewAudio = true;
    TAudioPreview& preview = task.AudioPreview;
    preview.Pause();
    TContext enc = MakeEncoder(48000, 2);
    TFrame frame = MakeFrame(48000, 2, AV_SAMPLE_FMT_S16, 256);
    preview.FeedPreviewAudio(frame.get(), enc.get());
    ASSERT_TRUE(preview.WavePlayer().IsOpen());
    const int buffer = preview.WavePlayer().BufferSize();
    std::vector<uint8_t> out(static_cast<size_t>(buffer), uint8_t(0xEE));

    // The ring runs dry: the fill waits for more audio...
    std::future<void> fill =
        std::async(std::launch::async, [&] { TAudioPreview::PlayerFill(&preview, out.data(), buffer); });
    EXPECT_EQ(fill.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // ... until none will come.
    if (why == Stop) task.StopRequested = true;
    if (why == Finish) task.Finished = true;
    if (why == Off) task.PreviewAudio = false;
    if (why == RunEnd) preview.EndRun();
    ASSERT_EQ(fill.wait_for(std::chrono::seconds(20)), std::future_status::ready) << int(why);
    fill.get();
    // What there was, then silence.
    const auto* samples = reinterpret_cast<const int16_t*>(out.data());
    EXPECT_EQ(samples[0], 1000);
    EXPECT_EQ(samples[1], 2000);
    for (int i = 256 * 4; i < buffer; ++i) ASSERT_EQ(out[size_t(i)], 0) << i;

    if (why == Off) {
      // The next frame closes the player and empties the ring.
      preview.FeedPreviewAudio(frame.get(), enc.get());
      EXPECT_FALSE(preview.WavePlayer().IsOpen());
      EXPECT_EQ(preview.AudioRing().Available(), 0);
    }
    if (why == RunEnd) {
      EXPECT_FALSE(preview.WavePlayer().IsOpen());
      EXPECT_TRUE(preview.AudioRing().EndOfInput());
    }
  }
}

TEST_F(AudioPreviewTest, PausingTheTaskKeepsThePlayerPausedUntilItResumes) {
  TCustomFFmpeg task;
  task.PreviewAudio = true;
  TAudioPreview& preview = task.AudioPreview;
  TContext enc = MakeEncoder(22050, 1);
  TFrame frame = MakeFrame(22050, 1, AV_SAMPLE_FMT_S16, 512);
  // The first frame opens the player paused and starts it.
  preview.FeedPreviewAudio(frame.get(), enc.get());
  ASSERT_TRUE(preview.WavePlayer().IsOpen());
  EXPECT_FALSE(preview.WavePlayer().Paused());
  EXPECT_EQ(preview.PlayerSpec().Channels, 1);
  preview.Pause();
  EXPECT_TRUE(preview.WavePlayer().Paused());
  // A frame still on its way does not start it again.
  preview.FeedPreviewAudio(frame.get(), enc.get());
  EXPECT_TRUE(preview.WavePlayer().Paused());
  preview.Resume();
  EXPECT_FALSE(preview.WavePlayer().Paused());
  task.StopRequested = true;
  preview.EndRun();
  EXPECT_FALSE(preview.WavePlayer().IsOpen());
}

TEST_F(AudioPreviewTest, WithoutADeviceTheFailureIsLoggedOnceAndThePreviewGoesOff) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TCustomFFmpeg task;
  task.PreviewAudio = true;
  TContext enc = MakeEncoder(48000, 2);
  TFrame frame = MakeFrame(48000, 2, AV_SAMPLE_FMT_S16, 256);
  for (int i = 0; i < 20; ++i) task.AudioPreview.FeedPreviewAudio(frame.get(), enc.get());
  EXPECT_FALSE(task.PreviewAudio);
  EXPECT_FALSE(task.AudioPreview.WavePlayer().IsOpen());
  EXPECT_EQ(Log.Count("WaveOpen() failed: No wave audio playing devices found."), 1);
}
