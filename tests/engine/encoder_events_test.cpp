// Where and how the encoder's events arrive: on the main thread while the
// worker waits, or on the worker; stopping and waiting from the main thread
// while a worker waits for it, even from inside its progress handler.
#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"

namespace {

using engine::TObject;
using std::chrono::milliseconds;

// The events are recorded by the fixture, which RecordedEvents, Find and Count read back.
class EncoderEvents : public TEncoderFixture {};

// The progress handler runs on the main thread, and the worker stays blocked until it returns.
TEST_F(EncoderEvents, MainThreadEventsRunOnTheMainThreadWhileTheWorkerWaits) {
  TWatchdog watchdog(240);
  engine::TOutputOptions hooked;
  hooked.FrameOutputHook = true;
  ASSERT_EQ(AddGeneratedTask(2, "-c:v mpeg4 -f null", false, &hooked), 0);
  Encoder.SetProgressInterval(10);
  std::atomic<int> frames{0};
  Encoder.SetOnFrameOutputHook([&](TObject*, engine::PFrameHookInfo) { ++frames; });
  std::vector<uint32_t> progressThreads;
  bool workerWaited = false;
  bool checked = false;
  Encoder.SetOnProgress([&](TObject* sender, engine::PProgressInfo info) {
    EXPECT_EQ(sender, &Encoder);
    EXPECT_EQ(info->TaskIndex, 0);
    EXPECT_EQ(info->FileIndex, -1);
    progressThreads.push_back(engine::CurrentThreadId());
    // The check runs once, after the first picture has passed, so a frame count that stays
    // unchanged can only mean the worker is waiting.
    if (checked || frames == 0) return;
    checked = true;
    // The worker is blocked until this handler returns: no frame moves on.
    const int before = frames;
    std::this_thread::sleep_for(milliseconds(300));
    workerWaited = frames == before;
  });

  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  ASSERT_FALSE(progressThreads.empty());
  for (uint32_t thread : progressThreads) EXPECT_EQ(thread, engine::MainThreadId());
  EXPECT_TRUE(checked);
  EXPECT_TRUE(workerWaited);
  for (const TRecordedEvent& e : RecordedEvents()) {
    if (e.Kind == TRecordedEvent::Terminate) {
      EXPECT_EQ(e.Thread, engine::MainThreadId());
    }
  }
}

// Once main-thread delivery is switched off, progress and terminate events both come on other
// threads.
TEST_F(EncoderEvents, WithoutMainThreadDeliveryEventsRunOnOtherThreads) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(1), 0);
  Encoder.SetTriggerEventInMainThread(false);
  Encoder.SetProgressInterval(10);
  // Handlers may run on worker threads while this thread reads the list, hence the mutex.
  std::mutex lock;
  std::vector<uint32_t> progressThreads;
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) {
    std::lock_guard<std::mutex> guard(lock);
    progressThreads.push_back(engine::CurrentThreadId());
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  std::lock_guard<std::mutex> guard(lock);
  ASSERT_FALSE(progressThreads.empty());
  for (uint32_t thread : progressThreads) EXPECT_NE(thread, engine::MainThreadId());
  for (const TRecordedEvent& e : RecordedEvents()) {
    if (e.Kind == TRecordedEvent::Terminate) {
      EXPECT_NE(e.Thread, engine::MainThreadId());
    }
  }
}

// Stop(true) from inside a progress handler must return, because the worker it would wait for is
// itself waiting on that handler.
TEST_F(EncoderEvents, StopAndWaitInsideTheProgressHandlerReturnsAndEndsTheTask) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  Encoder.SetProgressInterval(10);
  std::atomic<bool> stopReturned{false};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) {
    if (stopReturned) return;
    // The worker waits for this very handler: the stop cannot wait for it.
    Encoder.Stop(true);
    stopReturned = true;
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  EXPECT_TRUE(stopReturned);
  std::vector<TRecordedEvent> events = RecordedEvents();
  const TRecordedEvent* notice = Find(TRecordedEvent::Terminate, 0, events);
  ASSERT_NE(notice, nullptr);
  // A stopped task reports neither finished nor failed.
  EXPECT_FALSE(notice->Finished);
  EXPECT_FALSE(notice->Failed) << notice->ErrorMessage;
}

// While the main thread pumps nothing, the worker sits in its next progress event; Stop(true) has
// to serve that event, or the two threads would wait on each other.
TEST_F(EncoderEvents, StopAndWaitServesTheProgressEventTheWorkerIsBlockedIn) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  Encoder.SetProgressInterval(10);
  std::atomic<int> progress{0};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) { ++progress; });
  Encoder.StartTask(1);
  ASSERT_TRUE(PumpUntil([&] { return progress > 0; }));
  // Not serving main-thread calls for a while: the worker is left waiting
  // in its next progress event.
  std::this_thread::sleep_for(milliseconds(500));
  const int before = progress;
  Encoder.Stop(true);
  EXPECT_GT(progress, before);  // the waiting event was served by the stop
  // When Stop returns, the task is no longer running and its idle event is set.
  EXPECT_FALSE(Encoder.GetTask(0)->Running());
  EXPECT_TRUE(Encoder.GetTask(0)->IdleEvent.IsSet());
  ASSERT_TRUE(WaitFinal());
}

// StartTask(0) returns only after the run has ended, since FinalSeen is already set. The stop made
// inside the handler ends task 0, and task 1 then gets a terminate event but never a start.
TEST_F(EncoderEvents, OnCallingThreadStopAndWaitInsideAHandlerDoesNotWaitForItself) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  Encoder.SetProgressInterval(10);
  bool stopped = false;
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) {
    if (stopped) return;
    stopped = true;
    Encoder.Stop(true);
  });
  Encoder.StartTask(0);
  EXPECT_TRUE(FinalSeen);
  std::vector<TRecordedEvent> events = RecordedEvents();
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 0), 1);
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 1), 1);
  EXPECT_EQ(Count(TRecordedEvent::Start, 1), 0);
  EXPECT_EQ(events.back().TaskIndex, -1);
}

// The event fires during AddTask, on the main thread, with the task rather than the encoder as
// sender.
TEST_F(EncoderEvents, BeforeFindStreamInfoComesFromTheTaskOpeningTheInput) {
  TObject* sender = nullptr;
  AVFormatContext* context = nullptr;
  uint32_t thread = 0;
  Encoder.SetOnBeforeFindStreamInfo([&](TObject* s, AVFormatContext* c) {
    sender = s;
    context = c;
    thread = engine::CurrentThreadId();
  });
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  EXPECT_EQ(sender, Encoder.GetTask(0));
  EXPECT_NE(context, nullptr);
  EXPECT_EQ(thread, engine::MainThreadId());
}

// Both tasks report; the last report comes from task 1, whose total is the 2 s recording time
// (2000000 µs).
TEST_F(EncoderEvents, ProgressCarriesTheTaskReport) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(2), 0);
  // A generated input has no duration: the recording time gives the total.
  ASSERT_EQ(AddGeneratedTask(3, "-t 2 -c:v mpeg4 -f null"), 1);
  Encoder.SetProgressInterval(10);
  std::vector<engine::TProgressInfo> reports;
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo info) { reports.push_back(*info); });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  ASSERT_FALSE(reports.empty());
  const engine::TProgressInfo& last = reports.back();
  EXPECT_EQ(last.TaskIndex, 1);
  // The final report counts 50 pictures, with the current duration within 0.1 s of the total.
  EXPECT_EQ(last.CurrentFrame, 50);
  EXPECT_EQ(last.TotalDuration, 2000000);
  EXPECT_GT(last.CurrentDuration, 1900000);
  bool sawFirst = false;
  for (const auto& report : reports) sawFirst |= report.TaskIndex == 0;
  EXPECT_TRUE(sawFirst);
}

}  // namespace
