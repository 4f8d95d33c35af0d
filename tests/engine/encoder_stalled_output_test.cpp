// Stopping a task whose network output has stalled (the peer reads nothing):
// the stop must not wait out the write time-out.
#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "silent_tcp_listener.h"

namespace {

using engine::TObject;
using Clock = std::chrono::steady_clock;

class EncoderStalledOutput : public TEncoderFixture {};

TEST_F(EncoderStalledOutput, StopAndWaitEndsAStalledNetworkOutputPromptly) {
  TWatchdog watchdog(120);
  // A peer that accepts connections (the kernel does) but never reads, with
  // a small window so that the output stalls soon.
  const TSilentTcpListener listener(4096);
  const std::string url = listener.Url();
  ASSERT_FALSE(url.empty());

  ASSERT_EQ(Encoder.WriteTimeout(), 30000);
  engine::TInputOptions input;
  input.Options = "-f lavfi";
  ASSERT_EQ(Encoder.AddTask("testsrc2=size=640x480:rate=25:duration=600", &input), 0) << Encoder.LastErrorText();
  engine::TOutputOptions output;
  output.Options = "-c:v mpeg4 -q:v 1 -f mpegts";
  ASSERT_EQ(Encoder.SetOutput(0, url, &output), 0) << Encoder.LastErrorText();

  // Progress reports stop coming once the worker hangs in a write.
  Encoder.SetProgressInterval(10);
  std::atomic<int64_t> lastProgress{0};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) {
    lastProgress = Clock::now().time_since_epoch().count();
  });
  Encoder.StartTask(1);
  const auto stalled = [&] {
    const int64_t last = lastProgress;
    return last != 0 && Clock::now().time_since_epoch().count() - last > std::chrono::nanoseconds(std::chrono::seconds(1)).count();
  };
  ASSERT_TRUE(PumpUntil(stalled, std::chrono::seconds(60)));
  ASSERT_TRUE(Encoder.GetTask(0)->Running());

  const auto start = Clock::now();
  Encoder.Stop(true);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  std::printf("Stop(true) on a stalled output returned after %lld ms\n", static_cast<long long>(elapsed.count()));
  // Far below the 30-second write time-out it used to wait out.
  EXPECT_LT(elapsed.count(), 5000);
  EXPECT_FALSE(Encoder.GetTask(0)->Running());
  ASSERT_TRUE(WaitFinal());
}

}  // namespace
