// A GUI's main-thread bridge: the GUI thread runs an event loop of its own,
// and the engine's main-thread calls reach it only as queued events. While
// that thread is busy in one of its own events, stopping with a wait,
// destroying the component or waiting for the log must still serve the
// workers blocked in synchronised events.
#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "engine/logger.h"
#include "gui_event_loop.h"
#include "log/log_unit.h"

namespace {

using engine::TObject;
using std::chrono::milliseconds;

class EncoderGuiBridge : public TEncoderFixture {
protected:
  void TearDown() override {
    // The fixture's own clean-up pumps the queue directly, which a bridge
    // allows too; the loop's leftover pump events find nothing to do.
    TEncoderFixture::TearDown();
    while (Loop.RunOne(milliseconds(0))) {
    }
  }

  // A real-time task long enough to be stopped in the middle.
  int AddLongTask(engine::TFFEncoder& encoder, const std::string& output) {
    engine::TInputOptions input;
    input.Options = "-re -f lavfi";
    const int index = encoder.AddTask("testsrc2=size=160x120:rate=25:duration=60", &input);
    EXPECT_GE(index, 0) << encoder.LastErrorText();
    engine::TOutputOptions options;
    options.Options = "-c:v mpeg4";
    EXPECT_GE(encoder.SetOutput(index, Path(output), &options), 0) << encoder.LastErrorText();
    return index;
  }

  // Waits, without running the loop's events, until a worker has queued a
  // main-thread call (its pump event now sits in the loop, not yet run).
  bool WaitForQueuedCall() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Loop.WakeUps == 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
  }

  static bool Playable(const std::string& path) {
    const std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' > /dev/null";
    return std::system(probe.c_str()) == 0;
  }

  TGuiEventLoop Loop;
  TBridgeGuard Bridge{&Loop};
};

// Stop(true) from a GUI event while both workers wait in OnProgress: the
// pump events the bridge posted are behind this event, so only the wait's
// own serving can let the workers finish.
TEST_F(EncoderGuiBridge, StopAndWaitOnTheGuiThreadWhileWorkersWaitInProgress) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddLongTask(Encoder, "a.mp4"), 0);
  ASSERT_EQ(AddLongTask(Encoder, "b.mp4"), 1);
  Encoder.SetProgressInterval(10);
  std::atomic<int> progress{0};
  std::atomic<int> progressOffMain{0};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) {
    ++progress;
    if (!engine::IsMainThread()) ++progressOffMain;
  });
  Encoder.StartTask(2);
  ASSERT_TRUE(WaitForQueuedCall());

  Encoder.Stop(true);  // must return
  EXPECT_GE(progress, 1) << "the waiting progress call was served by the stop's wait";
  EXPECT_FALSE(Encoder.GetTask(0)->Running());
  EXPECT_FALSE(Encoder.GetTask(1)->Running());

  // The notices come through the loop like any other call.
  ASSERT_TRUE(Loop.RunUntil([&] { return FinalSeen.load(); }));
  EXPECT_EQ(progressOffMain, 0);
  for (int index : {0, 1}) {
    EXPECT_EQ(Count(TRecordedEvent::Terminate, index), 1);
  }
  for (const TRecordedEvent& e : RecordedEvents()) {
    EXPECT_EQ(e.Thread, engine::MainThreadId());
    if (e.Kind == TRecordedEvent::Terminate && e.TaskIndex >= 0) {
      EXPECT_FALSE(e.Finished);
    }
  }
  EXPECT_TRUE(Playable(Path("a.mp4")));
  EXPECT_TRUE(Playable(Path("b.mp4")));
}

// Stop(true) inside the progress handler of one task, run from a pump event
// of the loop, while the other task's worker waits for the main thread too.
TEST_F(EncoderGuiBridge, StopAndWaitInsideAProgressHandlerRunFromTheLoop) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddLongTask(Encoder, "a.mp4"), 0);
  ASSERT_EQ(AddLongTask(Encoder, "b.mp4"), 1);
  Encoder.SetProgressInterval(10);
  std::atomic<bool> stopped{false};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo info) {
    if (stopped || info->CurrentDuration < 200000) return;
    Encoder.Stop(true);
    stopped = true;
  });
  Encoder.StartTask(2);
  ASSERT_TRUE(Loop.RunUntil([&] { return stopped.load(); }));
  ASSERT_TRUE(Loop.RunUntil([&] { return FinalSeen.load(); }));
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 0), 1);
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 1), 1);
}

// Destroying the component from a GUI event while a worker waits in
// OnProgress: the destruction stops the task and serves the call.
TEST_F(EncoderGuiBridge, DestroyingTheComponentWhileAWorkerWaitsInProgress) {
  TWatchdog watchdog(120);
  auto encoder = std::make_unique<engine::TFFEncoder>();
  ASSERT_EQ(AddLongTask(*encoder, "destroyed.mp4"), 0);
  encoder->SetProgressInterval(10);
  std::atomic<int> progress{0};
  std::atomic<int> terminates{0};
  encoder->SetOnProgress([&](TObject*, engine::PProgressInfo) { ++progress; });
  encoder->SetOnTerminate([&](TObject*, const engine::TTerminateInfo&) { ++terminates; });
  encoder->StartTask(1);
  ASSERT_TRUE(WaitForQueuedCall());

  encoder.reset();  // must return
  // Handlers are cleared first: the waiting call reached nobody.
  EXPECT_EQ(progress, 0);
  EXPECT_EQ(terminates, 0);
  while (Loop.RunOne(milliseconds(50))) {
  }
  EXPECT_TRUE(Playable(Path("destroyed.mp4")));
}

// A batch that ended while its notices wait for the GUI, cleared from a GUI
// event, and a new task added in the first one's slot before the loop runs
// those notices: FreeTaskOnTerminate must not free the new task.
TEST_F(EncoderGuiBridge, LateNoticesOfAClearedBatchLeaveTheNextBatchsTaskAlone) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(0.2), 0);
  Encoder.SetFreeTaskOnTerminate(true);
  Encoder.StartTask(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Encoder.AllTerminated() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_TRUE(Encoder.AllTerminated());
  EXPECT_FALSE(FinalSeen) << "the notices wait for the loop";

  Encoder.ClearTasks();
  ASSERT_EQ(AddGeneratedTask(0.2), 0);
  const engine::TFFmpeg* next = Encoder.GetTask(0);
  ASSERT_NE(next, nullptr);

  ASSERT_TRUE(Loop.RunUntil([&] { return FinalSeen.load(); }));
  while (Loop.RunOne(milliseconds(200))) {
  }
  EXPECT_EQ(Encoder.GetTask(0), next);
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 0), 1);
}

// The logger raises OnLog on the main thread; waiting there for the log to
// drain serves the call the log thread is blocked in.
TEST_F(EncoderGuiBridge, WaitingForTheLogOnTheGuiThreadServesOnLog) {
  TWatchdog watchdog(60);
  engine::TFFLogger logger;
  std::atomic<int> lines{0};
  std::atomic<int> offMain{0};
  logger.SetOnLog([&](TObject*, int, engine::TLogLevel, const std::string&) {
    ++lines;
    if (!engine::IsMainThread()) ++offMain;
  });
  std::thread worker([&] { logger.Log(&logger, engine::llInfo, "from a worker"); });
  worker.join();
  ASSERT_TRUE(WaitForQueuedCall());
  EXPECT_TRUE(engine::WaitLogDrained(30000));
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(offMain, 0);
  logger.SetOnLog(nullptr);
}

}  // namespace
