// Main-thread calls: who runs them, that workers really wait, that errors
// come back to the worker, and that many workers at once neither deadlock nor
// lose calls. Every wait is bounded so that a broken queue fails the test
// instead of hanging it.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/main_thread.h"
#include "gui_event_loop.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kBudget = 10s;

// Runs body(index) on count threads. What the bodies touch must be owned
// through shared_ptr: if workers are still blocked when the group goes away
// (the code under test lost a call), they are abandoned rather than joined so
// the test fails instead of hanging.
class TWorkers {
public:
  TWorkers(int count, std::function<void(int)> body) : Finished(std::make_shared<std::atomic<int>>(0)) {
    for (int i = 0; i < count; ++i)
      Threads.emplace_back([finished = Finished, body, i] {
        body(i);
        finished->fetch_add(1);
      });
  }
  TWorkers(const TWorkers&) = delete;
  TWorkers& operator=(const TWorkers&) = delete;
  ~TWorkers() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!AllDone() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool all = AllDone();
    EXPECT_TRUE(all) << "workers still blocked; abandoning them";
    for (auto& t : Threads) all ? t.join() : t.detach();
  }
  bool AllDone() const { return Finished->load() == static_cast<int>(Threads.size()); }

private:
  std::shared_ptr<std::atomic<int>> Finished;
  std::vector<std::thread> Threads;
};

// Plays the main thread's event loop until done() holds or the budget runs out.
bool PumpUntil(const std::function<bool()>& done, Clock::duration budget = kBudget) {
  const auto deadline = Clock::now() + budget;
  while (!done()) {
    if (Clock::now() > deadline) return false;
    CheckSynchronize(10);
  }
  return true;
}

// --- thread identity --------------------------------------------------------

TEST(MainThreadIdentity, InitialThreadIsMainAndWorkersAreNot) {
  // gtest runs tests on the process's initial thread.
  EXPECT_EQ(CurrentThreadId(), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(MainThreadId(), CurrentThreadId());
  EXPECT_TRUE(IsMainThread());

  auto ids = std::make_shared<std::vector<uint32_t>>(2);
  auto workerIsMain = std::make_shared<std::atomic<bool>>(false);
  {
    TWorkers workers(2, [ids, workerIsMain](int i) {
      (*ids)[i] = CurrentThreadId();
      if (IsMainThread()) *workerIsMain = true;
    });
  }
  EXPECT_FALSE(*workerIsMain);
  EXPECT_NE((*ids)[0], MainThreadId());
  EXPECT_NE((*ids)[1], MainThreadId());
  EXPECT_NE((*ids)[0], (*ids)[1]);
}

TEST(MainThreadIdentity, SetMainThreadMovesTheRoleToTheCaller) {
  const uint32_t initial = CurrentThreadId();
  uint32_t workerId = 0;
  bool workerSawItselfMain = false;
  std::thread worker([&] {
    SetMainThread();
    workerId = CurrentThreadId();
    workerSawItselfMain = IsMainThread();
  });
  worker.join();

  EXPECT_TRUE(workerSawItselfMain);
  EXPECT_EQ(MainThreadId(), workerId);
  EXPECT_FALSE(IsMainThread());
  // Not the main thread any more: pumping here must not run anything.
  EXPECT_FALSE(CheckSynchronize(0));

  SetMainThread();
  EXPECT_EQ(MainThreadId(), initial);
  EXPECT_TRUE(IsMainThread());
}

// --- the default queue ------------------------------------------------------

TEST(MainThreadSynchronize, OnTheMainThreadRunsDirectly) {
  uint32_t ranOn = 0;
  Synchronize([&] { ranOn = CurrentThreadId(); });
  EXPECT_EQ(ranOn, CurrentThreadId());
  // Nothing was left in the queue for a pump to find.
  EXPECT_FALSE(CheckSynchronize(0));
}

TEST(MainThreadSynchronize, OnTheMainThreadBypassesAnInstalledBridge) {
  TGuiEventLoop loop;
  TBridgeGuard guard(&loop);
  bool ran = false;
  Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(loop.WakeUps, 0);
  EXPECT_EQ(loop.Pending(), 0u);
}

TEST(MainThreadSynchronize, FromAWorkerRunsOnTheMainThread) {
  struct TState {
    std::atomic<uint32_t> RanOn{0};
    std::atomic<uint32_t> WorkerId{0};
  };
  auto state = std::make_shared<TState>();
  TWorkers workers(1, [state](int) {
    state->WorkerId = CurrentThreadId();
    Synchronize([state] { state->RanOn = CurrentThreadId(); });
  });
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
  EXPECT_EQ(state->RanOn.load(), MainThreadId());
  EXPECT_NE(state->RanOn.load(), state->WorkerId.load());
}

TEST(MainThreadSynchronize, WorkerWaitsUntilTheMainThreadHasRunTheCall) {
  struct TState {
    std::atomic<bool> Ran{false};
    std::atomic<bool> Returned{false};
    std::atomic<bool> RanBeforeReturn{false};
  };
  auto state = std::make_shared<TState>();
  TWorkers workers(1, [state](int) {
    Synchronize([state] { state->Ran = true; });
    state->RanBeforeReturn = state->Ran.load();
    state->Returned = true;
  });

  // Nobody pumps yet: the worker must still be blocked and the call not run.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(state->Ran);
  EXPECT_FALSE(state->Returned);

  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
  EXPECT_TRUE(state->RanBeforeReturn);
}

TEST(MainThreadSynchronize, ExceptionIsRethrownInTheWorker) {
  struct TState {
    std::atomic<bool> CaughtRuntimeError{false};
    std::string Message;  // written by the worker, read after it finished
  };
  auto state = std::make_shared<TState>();
  TWorkers workers(1, [state](int) {
    try {
      Synchronize([] { throw std::runtime_error("from the main thread"); });
    } catch (const std::runtime_error& e) {
      state->Message = e.what();
      state->CaughtRuntimeError = true;
    }
  });
  // The pump itself must not let the worker's exception escape.
  ASSERT_NO_THROW(ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); })));
  EXPECT_TRUE(state->CaughtRuntimeError);
  EXPECT_EQ(state->Message, "from the main thread");
}

TEST(MainThreadSynchronize, NonStandardExceptionIsRethrownToo) {
  auto caught = std::make_shared<std::atomic<int>>(0);
  TWorkers workers(1, [caught](int) {
    try {
      Synchronize([] { throw 42; });
    } catch (int value) {
      *caught = value;
    }
  });
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
  EXPECT_EQ(*caught, 42);
}

TEST(MainThreadSynchronize, CheckSynchronizeOffTheMainThreadLeavesCallsQueued) {
  struct TState {
    std::atomic<bool> Ran{false};
    std::atomic<bool> OtherPumpResult{true};
  };
  auto state = std::make_shared<TState>();
  TWorkers caller(1, [state](int) { Synchronize([state] { state->Ran = true; }); });
  std::this_thread::sleep_for(50ms);  // let the call reach the queue
  {
    TWorkers pumper(1, [state](int) { state->OtherPumpResult = CheckSynchronize(50); });
  }
  EXPECT_FALSE(state->OtherPumpResult);
  EXPECT_FALSE(state->Ran);
  ASSERT_TRUE(PumpUntil([&] { return caller.AllDone(); }));
  EXPECT_TRUE(state->Ran);
}

// --- CheckSynchronize's time-out --------------------------------------------

TEST(MainThreadCheckSynchronize, EmptyQueueReturnsFalseAfterTheTimeout) {
  auto start = Clock::now();
  EXPECT_FALSE(CheckSynchronize(0));
  EXPECT_LT(Clock::now() - start, 1s);

  start = Clock::now();
  EXPECT_FALSE(CheckSynchronize(60));
  EXPECT_GE(Clock::now() - start, 50ms);
}

TEST(MainThreadCheckSynchronize, WakesAsSoonAsACallArrives) {
  TWorkers workers(1, [](int) {
    std::this_thread::sleep_for(50ms);
    Synchronize([] {});
  });
  const auto start = Clock::now();
  EXPECT_TRUE(CheckSynchronize(5000));
  EXPECT_LT(Clock::now() - start, 4s);
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
}

// --- many workers -----------------------------------------------------------

TEST(MainThreadSynchronize, ManyWorkersAtOnceAllComplete) {
  constexpr int kWorkers = 8;
  constexpr int kCallsEach = 50;
  struct TState {
    // Touched only inside synchronized calls, so deliberately not atomic: the
    // queue must order them (TSan checks that it does).
    int Total = 0;
    std::vector<std::vector<int>> SeenPerWorker = std::vector<std::vector<int>>(kWorkers);
    std::atomic<int> WrongThread{0};
  };
  auto state = std::make_shared<TState>();
  const uint32_t mainId = MainThreadId();
  TWorkers workers(kWorkers, [state, mainId](int w) {
    for (int i = 0; i < kCallsEach; ++i)
      Synchronize([&] {
        if (CurrentThreadId() != mainId) ++state->WrongThread;
        ++state->Total;
        state->SeenPerWorker[w].push_back(i);
      });
  });
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));

  EXPECT_EQ(state->WrongThread, 0);
  EXPECT_EQ(state->Total, kWorkers * kCallsEach);
  std::vector<int> expected(kCallsEach);
  for (int i = 0; i < kCallsEach; ++i) expected[i] = i;
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(state->SeenPerWorker[w], expected) << "worker " << w;
}

TEST(MainThreadSynchronize, CallMadeFromASynchronizedCallRunsDirectly) {
  auto order = std::make_shared<std::vector<int>>();
  TWorkers workers(1, [order](int) {
    Synchronize([order] {
      order->push_back(1);
      Synchronize([order] { order->push_back(2); });  // already on the main thread
      order->push_back(3);
    });
  });
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
  EXPECT_EQ(*order, (std::vector<int>{1, 2, 3}));
}

TEST(MainThreadSynchronizeDeathTest, ProcessExitsWhileAWorkerIsStillWaiting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(10);  // a hang at exit turns into SIGALRM instead of blocking the suite
        std::thread([] { Synchronize([] {}); }).detach();
        std::this_thread::sleep_for(50ms);  // let the call reach the queue
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// --- an installed bridge ----------------------------------------------------

TEST(MainThreadSync, WorkerCallsRunOnTheMainThreadThroughTheEventLoop) {
  TGuiEventLoop loop;
  TBridgeGuard guard(&loop);
  auto ranOn = std::make_shared<std::vector<uint32_t>>();
  TWorkers workers(4, [ranOn](int) {
    for (int i = 0; i < 5; ++i) Synchronize([ranOn] { ranOn->push_back(CurrentThreadId()); });
  });
  ASSERT_TRUE(loop.RunUntil([&] { return workers.AllDone(); }, 10s));
  ASSERT_EQ(ranOn->size(), 20u);
  for (uint32_t id : *ranOn) EXPECT_EQ(id, MainThreadId());
  EXPECT_GE(loop.WakeUps, 1);
}

TEST(MainThreadSync, ExceptionThroughTheBridgeReachesTheWorker) {
  TGuiEventLoop loop;
  TBridgeGuard guard(&loop);
  auto caught = std::make_shared<std::atomic<bool>>(false);
  TWorkers workers(1, [caught](int) {
    try {
      Synchronize([] { throw std::logic_error("bridged"); });
    } catch (const std::logic_error&) {
      *caught = true;
    }
  });
  ASSERT_NO_THROW(ASSERT_TRUE(loop.RunUntil([&] { return workers.AllDone(); }, 10s)));
  EXPECT_TRUE(*caught);
}

// The GUI thread busy in one of its own events, waiting for a worker that
// waits for the GUI: serving the one queue while it waits must be enough.
TEST(MainThreadSync, AWaitOnTheMainThreadServesCallsTheBridgeWasWokenFor) {
  TGuiEventLoop loop;
  TBridgeGuard guard(&loop);
  auto workerDone = std::make_shared<std::atomic<bool>>(false);
  TWorkers workers(1, [workerDone](int) {
    Synchronize([] {});
    *workerDone = true;
  });
  bool servedInsideTheEvent = false;
  loop.Post([&] {
    // Not returning to the loop: its queued pump event cannot run.
    servedInsideTheEvent = PumpUntil([&] { return workerDone->load(); }, 10s);
  });
  ASSERT_TRUE(loop.RunOne(10s));
  EXPECT_TRUE(servedInsideTheEvent);
  // The pump the bridge posted finds nothing left and does no harm.
  while (loop.RunOne(100ms)) {
  }
}

TEST(MainThreadSync, CallsQueuedBeforeTheBridgeCameWakeIt) {
  auto ran = std::make_shared<std::atomic<bool>>(false);
  TWorkers workers(1, [ran](int) { Synchronize([ran] { *ran = true; }); });
  std::this_thread::sleep_for(50ms);  // let the call reach the queue
  TGuiEventLoop loop;
  TBridgeGuard guard(&loop);
  EXPECT_GE(loop.WakeUps, 1);
  ASSERT_TRUE(loop.RunUntil([&] { return workers.AllDone(); }, 10s));
  EXPECT_TRUE(*ran);
}

// A call that waits (and pumps) inside the pump must not strand the calls
// queued behind it, or a handler that waits for another worker deadlocks.
TEST(MainThreadSynchronize, ACallThatPumpsLetsTheCallsBehindItRun) {
  auto secondRan = std::make_shared<std::atomic<bool>>(false);
  auto firstQueued = std::make_shared<std::atomic<bool>>(false);
  bool firstSawSecond = false;
  TWorkers second(1, [secondRan, firstQueued](int) {
    while (!*firstQueued) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);
    Synchronize([secondRan] { *secondRan = true; });
  });
  TWorkers first(1, [&, firstQueued](int) {
    *firstQueued = true;
    // Run while the second call is queued too, then wait for it to run.
    Synchronize([&] { firstSawSecond = PumpUntil([&] { return secondRan->load(); }, 10s); });
  });
  std::this_thread::sleep_for(200ms);  // both calls queued
  ASSERT_TRUE(PumpUntil([&] { return first.AllDone() && second.AllDone(); }));
  EXPECT_TRUE(firstSawSecond);
}

TEST(MainThreadSync, UninstalledBridgeIsNotWokenAgain) {
  TGuiEventLoop loop;
  SetMainThreadSync(&loop);
  SetMainThreadSync(nullptr);

  auto ranOn = std::make_shared<std::atomic<uint32_t>>(0);
  TWorkers workers(1, [ranOn](int) { Synchronize([ranOn] { *ranOn = CurrentThreadId(); }); });
  ASSERT_TRUE(PumpUntil([&] { return workers.AllDone(); }));
  EXPECT_EQ(loop.WakeUps, 0);
  EXPECT_EQ(ranOn->load(), MainThreadId());
}

}  // namespace
}  // namespace engine
