#pragma once
// A stand-in for a GUI's event loop with its main-thread bridge: events are
// posted from any thread into the loop's own queue and run, one at a time,
// only on the thread that runs the loop. Waking the bridge posts an event
// that pumps the engine's main-thread calls, as a Qt bridge does with a
// queued invocation.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/main_thread.h"

class TGuiEventLoop : public engine::IMainThreadSync {
public:
  void Post(std::function<void()> event) {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FEvents.push_back(std::move(event));
    }
    FPosted.notify_one();
  }

  void WakeUp() override {
    ++WakeUps;
    Post([] { engine::CheckSynchronize(); });
  }

  // Runs the next event, waiting up to timeout for one; false when none came.
  bool RunOne(std::chrono::milliseconds timeout = std::chrono::milliseconds(10)) {
    std::function<void()> event;
    {
      std::unique_lock<std::mutex> lock(FLock);
      if (!FPosted.wait_for(lock, timeout, [this] { return !FEvents.empty(); })) return false;
      event = std::move(FEvents.front());
      FEvents.pop_front();
    }
    event();
    return true;
  }

  // Runs events until done() holds; false when the budget ran out first.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds budget = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      RunOne();
    }
    return true;
  }

  size_t Pending() {
    std::lock_guard<std::mutex> guard(FLock);
    return FEvents.size();
  }

  std::atomic<int> WakeUps{0};

private:
  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FEvents;
};

// Installs a bridge for one scope, so a failing test cannot leave it behind.
class TBridgeGuard {
public:
  explicit TBridgeGuard(engine::IMainThreadSync* sync) { engine::SetMainThreadSync(sync); }
  ~TBridgeGuard() { engine::SetMainThreadSync(nullptr); }
  TBridgeGuard(const TBridgeGuard&) = delete;
  TBridgeGuard& operator=(const TBridgeGuard&) = delete;
};
