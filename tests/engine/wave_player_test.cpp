// The preview's audio player on SDL's dummy and disk drivers: the format it
// opens with, refused channel counts, no device, what reaches the device,
// pause and resume, and a close that does not wait for a busy fill.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "engine/loader.h"
#include "preview/wave_player.h"

using engine::TAudioSpec;
using engine::TWavePlayer;

namespace {

class WavePlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(engine::FFLoader().LoadLib(engine::libSDL2)) << engine::FFLoader().LoadErrorText();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DiskFile = std::filesystem::temp_directory_path() /
               ("wave-player-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw");
  }
  void TearDown() override {
    std::filesystem::remove(DiskFile);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  void UseDiskDriver() {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", DiskFile.c_str(), 1);
  }

  std::vector<uint8_t> DiskBytes() const {
    std::ifstream file(DiskFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  // Waits (with a budget) for a condition another thread makes true.
  static bool Eventually(const std::function<bool()>& done, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  std::filesystem::path DiskFile;
};

}  // namespace

TEST_F(WavePlayerTest, OpensWithTheDefaultsAndBuffersOfAbout46Milliseconds) {
  const struct {
    int Freq, Channels, Samples;
  } cases[] = {{0, 0, 1024}, {22050, 1, 1024}, {44100, 2, 2048}, {48000, 6, 4096}, {8000, 4, 512}};
  for (const auto& c : cases) {
    TWavePlayer player;
    TAudioSpec spec, obtained;
    spec.Freq = c.Freq;
    spec.Channels = uint8_t(c.Channels);
    ASSERT_TRUE(player.Open(spec, &obtained)) << player.LastError();
    EXPECT_EQ(obtained.Freq, c.Freq ? c.Freq : 22050);
    EXPECT_EQ(obtained.Format, engine::AudioS16);
    const int channels = c.Channels ? c.Channels : 2;
    EXPECT_EQ(obtained.Channels, channels);
    EXPECT_EQ(obtained.Samples, c.Samples) << c.Freq;
    EXPECT_EQ(obtained.Size, c.Samples * channels * 2);
    EXPECT_EQ(player.BufferSize(), obtained.Size);
    EXPECT_TRUE(player.IsOpen());
    EXPECT_TRUE(player.Paused());
    player.Close();
    EXPECT_FALSE(player.IsOpen());
  }
}

TEST_F(WavePlayerTest, RefusesChannelCountsOtherThan1246) {
  for (const int channels : {3, 5, 7, 8}) {
    TWavePlayer player;
    TAudioSpec spec;
    spec.Channels = uint8_t(channels);
    EXPECT_FALSE(player.Open(spec));
    EXPECT_EQ(player.LastError(), std::to_string(channels) + " channels not support.");
    EXPECT_FALSE(player.IsOpen());
  }
}

TEST_F(WavePlayerTest, WithoutAnAudioDeviceOpeningFailsWithItsText) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TWavePlayer player;
  EXPECT_FALSE(player.Open(TAudioSpec()));
  EXPECT_EQ(player.LastError(), "No wave audio playing devices found.");
  EXPECT_FALSE(player.IsOpen());
  // Pausing, resuming and closing a player that is not open do nothing.
  player.Pause();
  player.Resume();
  player.Close();
  EXPECT_FALSE(player.Paused());
}

namespace {

struct TFillRecord {
  std::atomic<int> Calls{0};
  std::atomic<int> WrongLength{0};
  std::atomic<bool> NotSilent{false};
  int Expected = 0;
  uint8_t Pattern = 0x5A;
};

void PatternFill(void* userData, uint8_t* buffer, int length) {
  auto* record = static_cast<TFillRecord*>(userData);
  if (length != record->Expected) ++record->WrongLength;
  for (int i = 0; i < length; ++i) {
    if (buffer[i] != 0) record->NotSilent = true;
    buffer[i] = record->Pattern;
  }
  ++record->Calls;
}

}  // namespace

TEST_F(WavePlayerTest, PlaysFourSilentBuffersThenWhatTheFillCallbackGives) {
  UseDiskDriver();
  TFillRecord record;
  TWavePlayer player;
  TAudioSpec spec, obtained;
  spec.Freq = 48000;
  spec.Channels = 2;
  spec.Callback = PatternFill;
  spec.UserData = &record;
  ASSERT_TRUE(player.Open(spec, &obtained)) << player.LastError();
  record.Expected = player.BufferSize();
  const int64_t buffer = player.BufferSize();
  // Opened paused: nothing is played or refilled.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(player.BytesPlayed(), 0);
  EXPECT_EQ(record.Calls, 0);

  player.Resume();
  ASSERT_TRUE(Eventually([&] { return player.BytesPlayed() >= 7 * buffer; })) << player.BytesPlayed();
  player.Pause();
  const int64_t played = player.BytesPlayed();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(player.BytesPlayed(), played) << "a paused device takes nothing";
  player.Resume();
  ASSERT_TRUE(Eventually([&] { return player.BytesPlayed() > played; }));
  player.Close();

  EXPECT_GE(record.Calls, 3);
  EXPECT_EQ(record.WrongLength, 0);
  // Each buffer is handed over as silence for the callback to fill.
  EXPECT_FALSE(record.NotSilent);
  const std::vector<uint8_t> disk = DiskBytes();
  ASSERT_GE(int64_t(disk.size()), 7 * buffer);
  for (int64_t i = 0; i < 4 * buffer; ++i) ASSERT_EQ(disk[size_t(i)], 0) << i;
  // After them the filled buffers, with silence only where a refill came
  // late (a loaded machine).
  int64_t filled = 0;
  for (size_t i = size_t(4 * buffer); i < disk.size(); ++i) {
    ASSERT_TRUE(disk[i] == 0 || disk[i] == record.Pattern) << i;
    filled += disk[i] == record.Pattern;
  }
  EXPECT_GE(filled, 2 * buffer);
}

namespace {

struct TBusyFill {
  TWavePlayer* Player = nullptr;
  std::atomic<bool> Entered{false};
};

// Waits for audio that never comes, as long as the player stays open.
void WaitingFill(void* userData, uint8_t*, int) {
  auto* busy = static_cast<TBusyFill*>(userData);
  busy->Entered = true;
  while (!busy->Player->Closing()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

TEST_F(WavePlayerTest, ClosingEndsAFillThatWaitsForAudio) {
  TWavePlayer player;
  TBusyFill busy;
  busy.Player = &player;
  TAudioSpec spec;
  spec.Callback = WaitingFill;
  spec.UserData = &busy;
  ASSERT_TRUE(player.Open(spec)) << player.LastError();
  player.Resume();
  ASSERT_TRUE(Eventually([&] { return busy.Entered.load(); }));
  // Returns (the test's budget would catch a hang) and leaves it reusable.
  player.Close();
  EXPECT_FALSE(player.IsOpen());
  busy.Entered = false;
  ASSERT_TRUE(player.Open(spec)) << player.LastError();
  player.Resume();
  ASSERT_TRUE(Eventually([&] { return busy.Entered.load(); }));
}
