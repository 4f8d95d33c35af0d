// Scheduling of the encoder's tasks: how many run at once and where, one
// start and one terminate notice per task and the final notice last,
// stopping, pausing before a task starts, and what may be done around the
// final notice.
#include <map>
#include <set>
#include <stdexcept>

#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "engine/exceptions.h"

namespace {

using engine::TFFmpeg;
using engine::TObject;
using std::chrono::seconds;

// Adds checks of the notice order and an output option with the frame output hook turned on.
class EncoderScheduling : public TEncoderFixture {
protected:
  // Every task: exactly one start and one terminate notice; the final
  // notice is the last event of all.
  void ExpectOneNoticeEachAndFinalLast(int tasks, bool started = true) {
    std::vector<TRecordedEvent> events = RecordedEvents();
    for (int i = 0; i < tasks; ++i) {
      EXPECT_EQ(Count(TRecordedEvent::Start, i), started ? 1 : 0) << "task " << i;
      EXPECT_EQ(Count(TRecordedEvent::Terminate, i), 1) << "task " << i;
    }
    // The final notice has task index -1, which is also what makes the fixture set FinalSeen.
    EXPECT_EQ(Count(TRecordedEvent::Terminate, -1), 1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().Kind, TRecordedEvent::Terminate);
    EXPECT_EQ(events.back().TaskIndex, -1);
  }

  // Only the hook flag is set here; AddGeneratedTask then writes its output argument text into the
  // same options.
  engine::TOutputOptions FrameHooked() {
    engine::TOutputOptions options;
    options.FrameOutputHook = true;
    return options;
  }
};

TEST_F(EncoderScheduling, OneAtATimeRunsTasksStrictlyInTurnEachOnItsOwnWorker) {
  TWatchdog watchdog(240);
  for (int i = 0; i < 3; ++i) {
    engine::TOutputOptions options = FrameHooked();
    ASSERT_EQ(AddGeneratedTask(0.4, "-c:v mpeg4 -f null", false, &options), i);
  }
  std::mutex lock;
  std::map<int, std::set<uint32_t>> threads;
  std::atomic<int> overlaps{0};
  // The hook runs on the worker of its task and counts every frame in which another task is also
  // Running; the lock guards the thread map.
  Encoder.SetOnFrameOutputHook([&](TObject*, engine::PFrameHookInfo info) {
    for (int other = 0; other < 3; ++other)
      if (other != info->TaskIndex && Encoder.GetTask(other)->Running()) ++overlaps;
    std::lock_guard<std::mutex> guard(lock);
    threads[info->TaskIndex].insert(engine::CurrentThreadId());
  });

  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  EXPECT_EQ(overlaps, 0);
  std::set<uint32_t> all;
  for (int i = 0; i < 3; ++i) {
    // Each task's hooks all ran on a single thread, and that thread is not the main one.
    ASSERT_EQ(threads[i].size(), 1u) << "task " << i;
    EXPECT_NE(*threads[i].begin(), engine::MainThreadId());
    all.insert(*threads[i].begin());
  }
  // Three distinct ids mean each task had a worker of its own, not one reused worker.
  EXPECT_EQ(all.size(), 3u);
  ExpectOneNoticeEachAndFinalLast(3);
  std::vector<TRecordedEvent> events = RecordedEvents();
  for (int i = 0; i < 3; ++i) {
    const TRecordedEvent* notice = Find(TRecordedEvent::Terminate, i, events);
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->Finished);
    EXPECT_FALSE(notice->Failed) << notice->ErrorMessage;
  }
}

TEST_F(EncoderScheduling, ZeroRunsEveryTaskOnTheCallingThreadAndReturnsAfterTheFinalNotice) {
  TWatchdog watchdog(240);
  for (int i = 0; i < 2; ++i) {
    engine::TOutputOptions options = FrameHooked();
    ASSERT_EQ(AddGeneratedTask(0.4, "-c:v mpeg4 -f null", false, &options), i);
  }
  std::set<uint32_t> hookThreads;
  Encoder.SetOnFrameOutputHook([&](TObject*, engine::PFrameHookInfo) { hookThreads.insert(engine::CurrentThreadId()); });

  // With 0, StartTask runs every task on this thread and returns after the final notice, so
  // FinalSeen holds without any pumping.
  Encoder.StartTask(0);
  EXPECT_TRUE(FinalSeen);
  EXPECT_EQ(hookThreads, std::set<uint32_t>{engine::CurrentThreadId()});
  // Called directly, in order: no terminate thread in between.
  std::vector<TRecordedEvent> events = RecordedEvents();
  // Two tasks give start, terminate, start, terminate, then the final notice: five events, in that
  // exact order.
  ASSERT_EQ(events.size(), 5u);
  const TRecordedEvent::TKind expectedKinds[] = {TRecordedEvent::Start, TRecordedEvent::Terminate,
                                                 TRecordedEvent::Start, TRecordedEvent::Terminate,
                                                 TRecordedEvent::Terminate};
  const int expectedIndexes[] = {0, 0, 1, 1, -1};
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].Kind, expectedKinds[i]) << i;
    EXPECT_EQ(events[i].TaskIndex, expectedIndexes[i]) << i;
    EXPECT_EQ(events[i].Thread, engine::CurrentThreadId()) << i;
  }
  EXPECT_TRUE(events[1].Finished);
  EXPECT_TRUE(events[3].Finished);
}

TEST_F(EncoderScheduling, FiveAtOnceRunsBothOfTwoTasksTogether) {
  TWatchdog watchdog(240);
  // Different hook kinds (different locks): each task's first hook waits
  // for the other task's first hook, which only works if both run at once.
  engine::TOutputOptions frameHook = FrameHooked();
  ASSERT_EQ(AddGeneratedTask(1, "-c:v mpeg4 -f null", false, &frameHook), 0);
  engine::TOutputOptions videoHook;
  videoHook.VideoOutputHook = true;
  ASSERT_EQ(AddGeneratedTask(1, "-c:v mpeg4 -f null", false, &videoHook), 1);

  // Each task's first hook call marks it entered and waits up to 30 s for the other task's first
  // call; met reaches 2 only when both tasks are inside their hooks at once, and if the tasks ran
  // in turn the first would time out and met would stay below 2.
  std::atomic<bool> entered[2] = {false, false};
  std::atomic<int> met{0};
  auto meet = [&](int index) {
    if (entered[index].exchange(true)) return;
    const auto deadline = std::chrono::steady_clock::now() + seconds(30);
    while (!entered[1 - index] && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (entered[1 - index]) ++met;
  };
  Encoder.SetOnFrameOutputHook([&](TObject*, engine::PFrameHookInfo info) { meet(info->TaskIndex); });
  Encoder.SetOnVideoOutputHook([&](TObject*, engine::PHookInfo info) {
    info->UpdateFrame = false;
    meet(info->TaskIndex);
  });

  // With 5 allowed at once and only two tasks, both start together.
  Encoder.StartTask(5);
  ASSERT_TRUE(WaitFinal());
  EXPECT_EQ(met, 2);
  ExpectOneNoticeEachAndFinalLast(2);
}

TEST_F(EncoderScheduling, StopWithoutWaitingDuringTheFirstOfThreeEndsItAndTheOthersNeverRun) {
  TWatchdog watchdog(240);
  // A real-time source of 60 s is sure to be running when the stop comes.
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  ASSERT_EQ(AddGeneratedTask(0.4), 2);
  Encoder.SetProgressInterval(10);
  std::atomic<int> progress{0};
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo info) {
    if (info->TaskIndex == 0) ++progress;
  });

  Encoder.StartTask(1);
  // Three progress calls of task 0 show it is in the middle of its run.
  ASSERT_TRUE(PumpUntil([&] { return progress >= 3; }));
  // Stop(false) returns at once; the notices arrive later through the pumping in WaitFinal.
  Encoder.Stop(false);
  ASSERT_TRUE(WaitFinal());

  // Task 0 alone has a start notice; tasks 1 and 2 never start, yet each still gets one terminate
  // notice, with Finished false.
  ExpectOneNoticeEachAndFinalLast(1);
  EXPECT_EQ(Count(TRecordedEvent::Start, 1), 0);
  EXPECT_EQ(Count(TRecordedEvent::Start, 2), 0);
  std::vector<TRecordedEvent> events = RecordedEvents();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Count(TRecordedEvent::Terminate, i), 1) << i;
    const TRecordedEvent* notice = Find(TRecordedEvent::Terminate, i, events);
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->Finished) << i;
    EXPECT_FALSE(notice->Failed) << i << ": " << notice->ErrorMessage;
  }
  // A task that never ran keeps pause state -1.
  EXPECT_EQ(Encoder.GetTask(1)->PauseState(), -1);
  EXPECT_EQ(Encoder.GetTask(2)->PauseState(), -1);
  // The stopped run still wrote its end: decoders drained, trailer written.
  EXPECT_TRUE(Encoder.GetTask(0)->Terminated());
}

TEST_F(EncoderScheduling, PauseBeforeAPendingTaskStartsLetsItStartUnpausedAndResumeLeavesIt) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  // Paused just before the second task starts (its OnStart runs on the
  // worker of the first one, which has ended by then).
  Encoder.SetOnStart([this](TObject*, int index) {
    RecordStart(index);
    if (index == 1) {
      // Pause does not touch a task that has not yet run, even from inside that task's own
      // OnStart: its state stays -1.
      EXPECT_EQ(Encoder.GetTask(1)->PauseState(), -1);
      Encoder.Pause();
      EXPECT_EQ(Encoder.GetTask(1)->PauseState(), -1);
    }
  });

  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  // The encoder is still paused at the final notice, yet task 1 ran to Finished, so the pause did
  // not hold it back.
  EXPECT_TRUE(Encoder.Paused());
  std::vector<TRecordedEvent> events = RecordedEvents();
  const TRecordedEvent* second = Find(TRecordedEvent::Terminate, 1, events);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Finished);
  // A task that has run has pause state 0.
  EXPECT_EQ(Encoder.GetTask(1)->PauseState(), 0);
  Encoder.Resume();
  EXPECT_FALSE(Encoder.Paused());
  EXPECT_EQ(Encoder.GetTask(1)->PauseState(), 0);
}

TEST_F(EncoderScheduling, PauseSkipsTasksThatHaveNotStartedAndResumeLeavesThemUnchanged) {
  TWatchdog watchdog(240);
  // Real-time for 2 s, so task 0 is still running when the pause comes.
  ASSERT_EQ(AddGeneratedTask(2, "-c:v mpeg4 -f null", true), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  Encoder.StartTask(1);
  ASSERT_TRUE(PumpUntil([&] { return Encoder.GetTask(0)->Running(); }));
  Encoder.Pause();
  EXPECT_EQ(Encoder.GetTask(0)->PauseState(), 1);
  EXPECT_EQ(Encoder.GetTask(1)->PauseState(), -1);
  // While paused, the running task's RunGate is not set.
  EXPECT_FALSE(Encoder.GetTask(0)->RunGate.IsSet());
  // Paused: the pending task does not start.
  PumpUntil([] { return false; }, seconds(1));
  EXPECT_EQ(Count(TRecordedEvent::Start, 1), 0);
  Encoder.Resume();
  EXPECT_EQ(Encoder.GetTask(0)->PauseState(), 0);
  EXPECT_EQ(Encoder.GetTask(1)->PauseState(), -1);
  // The time spent paused, about the one second pumped above, has been added to PausedTime.
  EXPECT_GT(Encoder.GetTask(0)->PausedTime.load(), 500000);
  ASSERT_TRUE(WaitFinal());
  ExpectOneNoticeEachAndFinalLast(2);
}

TEST_F(EncoderScheduling, ClearTasksInsideTheFinalNoticeHandlerSucceeds) {
  TWatchdog watchdog(240);
  // Both modes: with 1 the final notice comes through pumping, and with 0 it comes inside
  // StartTask on this thread, so ClearTasks is called from inside StartTask.
  for (const int parallel : {1, 0}) {
    SCOPED_TRACE(parallel);
    FinalSeen = false;
    ASSERT_EQ(AddGeneratedTask(0.4), 0);
    ASSERT_EQ(AddGeneratedTask(0.4), 1);
    std::string problem = "not called";
    // Replaces the fixture's handler, so it sets FinalSeen itself; the notices of single tasks are
    // ignored.
    Encoder.SetOnTerminate([&](TObject*, const engine::TTerminateInfo& info) {
      if (info.TaskIndex >= 0) return;
      try {
        Encoder.ClearTasks();
        problem.clear();
      } catch (const std::exception& e) {
        problem = e.what();
      }
      FinalSeen = true;
    });
    Encoder.StartTask(parallel);
    ASSERT_TRUE(WaitFinal());
    EXPECT_EQ(problem, "");
    // Clearing inside the handler leaves no tasks and an idle encoder once StartTask and the
    // notice return.
    EXPECT_EQ(Encoder.TasksCount(), 0);
    EXPECT_FALSE(Encoder.Working());
  }
}

TEST_F(EncoderScheduling, AfterTheFinalNoticeOperationsStillRefuseUntilClearTasks) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  // After the final notice the encoder still counts as Working, though every task has terminated.
  EXPECT_TRUE(Encoder.Working());
  EXPECT_TRUE(Encoder.AllTerminated());
  // Returns the text of an engine::Exception, or "no exception" when the call returned normally;
  // any other exception type passes through.
  auto message = [](const std::function<void()>& operation) {
    try {
      operation();
    } catch (const engine::Exception& e) {
      return std::string(e.what());
    }
    return std::string("no exception");
  };
  EXPECT_EQ(message([&] { Encoder.AddTask("x"); }), "Cannot AddTask while working.");
  EXPECT_EQ(message([&] { Encoder.SetOutput(0, "y"); }), "Cannot SetOutput while working.");
  EXPECT_EQ(message([&] { Encoder.RemoveTask(0); }), "Cannot RemoveTask while working.");
  EXPECT_EQ(message([&] { Encoder.StartTask(1); }), "Cannot StartTask while working.");
  // ClearTasks is what returns the encoder to idle, after which AddTask works again from index 0.
  Encoder.ClearTasks();
  EXPECT_FALSE(Encoder.Working());
  EXPECT_EQ(AddGeneratedTask(0.4), 0);
}

TEST_F(EncoderScheduling, ATaskWithoutOutputsFailsWithoutRunningAndTheNextOneStillRuns) {
  TWatchdog watchdog(240);
  engine::TInputOptions input;
  input.Options = "-f lavfi";
  // This task gets no SetOutput, so it has no output at all.
  ASSERT_EQ(Encoder.AddTask("testsrc2=size=160x120:rate=25:duration=0.4", &input), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  ExpectOneNoticeEachAndFinalLast(2);
  std::vector<TRecordedEvent> events = RecordedEvents();
  const TRecordedEvent* failed = Find(TRecordedEvent::Terminate, 0, events);
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->Failed);
  EXPECT_FALSE(failed->Finished);
  EXPECT_EQ(failed->ErrorMessage, "At least one output file must be specified");
  const TRecordedEvent* next = Find(TRecordedEvent::Terminate, 1, events);
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(next->Finished);
  // The task failed before a thread was made for it, so its run thread id is 0.
  EXPECT_EQ(Encoder.GetTask(0)->RunThreadId(), 0u);  // no thread was made for it
}

TEST_F(EncoderScheduling, AnEmptyListGetsItsFinalNoticeAtOnce) {
  TWatchdog watchdog(60);
  // An empty list with 0 at once gets its final notice before StartTask returns.
  Encoder.StartTask(0);
  EXPECT_TRUE(FinalSeen);
  EXPECT_TRUE(Encoder.AllTerminated());
  Encoder.ClearTasks();

  FinalSeen = false;
  // With a non-zero count the final notice of an empty list comes through pumping, and the encoder
  // stays Working until ClearTasks.
  Encoder.StartTask(2);
  ASSERT_TRUE(WaitFinal());
  EXPECT_TRUE(Encoder.Working());
  Encoder.ClearTasks();
  EXPECT_FALSE(Encoder.Working());
  std::vector<TRecordedEvent> events = RecordedEvents();
  // Only the two final notices were recorded, one per StartTask.
  ASSERT_EQ(events.size(), 2u);
  for (const TRecordedEvent& e : events) EXPECT_EQ(e.TaskIndex, -1);
}

TEST_F(EncoderScheduling, FreeTaskOnTerminateEmptiesTheSlotsButKeepsTheirIndexes) {
  TWatchdog watchdog(240);
  Encoder.SetFreeTaskOnTerminate(true);
  for (const int parallel : {2, 0}) {
    SCOPED_TRACE(parallel);
    FinalSeen = false;
    ASSERT_EQ(AddGeneratedTask(0.4), 0);
    ASSERT_EQ(AddGeneratedTask(0.4), 1);
    Encoder.StartTask(parallel);
    ASSERT_TRUE(WaitFinal());
    // The tasks may be freed after the final notice, so the test pumps until both slots are empty.
    ASSERT_TRUE(PumpUntil([&] { return Encoder.GetTask(0) == nullptr && Encoder.GetTask(1) == nullptr; }));
    // The freed slots stay in the list, so the task count is still 2.
    EXPECT_EQ(Encoder.TasksCount(), 2);
    Encoder.ClearTasks();
  }
}

TEST_F(EncoderScheduling, StopWhileWaitingGivesEveryTaskItsNoticeBeforeReturning) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 1);
  // With 2 at once, task 2 is pending when the stop comes.
  ASSERT_EQ(AddGeneratedTask(0.4), 2);
  Encoder.StartTask(2);
  ASSERT_TRUE(PumpUntil([&] { return Encoder.GetTask(0)->Running() && Encoder.GetTask(1)->Running(); }));
  // Stop(true) returns only when every task, including the pending one, is no longer running, has
  // terminated and has its IdleEvent set.
  Encoder.Stop(true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(Encoder.GetTask(i)->Running()) << i;
    EXPECT_TRUE(Encoder.GetTask(i)->Terminated()) << i;
    EXPECT_TRUE(Encoder.GetTask(i)->IdleEvent.IsSet()) << i;
  }
  ASSERT_TRUE(WaitFinal());
  // Only tasks 0 and 1 started; task 2's single terminate notice is checked on its own.
  ExpectOneNoticeEachAndFinalLast(2);
  EXPECT_EQ(Count(TRecordedEvent::Terminate, 2), 1);
}

}  // namespace

namespace {

TEST_F(EncoderScheduling, AStartHandlerThatThrowsDoesNotKeepTheTaskFromRunning) {
  TWatchdog watchdog(240);
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  // This replaces the fixture's handler, so it records the start before throwing.
  Encoder.SetOnStart([this](TObject*, int index) {
    RecordStart(index);
    throw std::runtime_error("start handler failed");
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  ExpectOneNoticeEachAndFinalLast(2);
  std::vector<TRecordedEvent> events = RecordedEvents();
  // The helper above has already confirmed that each notice exists, so the pointer from Find is
  // not null.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(Find(TRecordedEvent::Terminate, i, events)->Finished) << i;
}

}  // namespace
