#pragma once
// Test support for the encoder component: an encoder with the libraries
// loaded, a scratch folder as working directory, tasks made from short
// generated inputs, a record of the events in the order they came, and
// bounded waits that serve main-thread calls (every wait has a budget, so a
// lost event fails the test instead of hanging it).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/encoder.h"
#include "engine/main_thread.h"

struct TRecordedEvent {
  enum TKind { Start, Terminate } Kind = Start;
  int TaskIndex = 0;
  uint32_t Thread = 0;
  bool Finished = false;
  bool Failed = false;
  std::string ErrorMessage;
};

// Ends the process when a test is stuck (a deadlock must fail, not hang).
class TWatchdog {
public:
  explicit TWatchdog(int seconds) : FThread([this, seconds] {
      std::unique_lock<std::mutex> lock(FLock);
      if (!FDisarmed.wait_for(lock, std::chrono::seconds(seconds), [this] { return FDone; })) {
        std::fprintf(stderr, "watchdog: the test is stuck after %d s\n", seconds);
        std::_Exit(3);
      }
    }) {}
  ~TWatchdog() {
    {
      std::lock_guard<std::mutex> guard(FLock);
      FDone = true;
    }
    FDisarmed.notify_all();
    FThread.join();
  }

private:
  std::mutex FLock;
  std::condition_variable FDisarmed;
  bool FDone = false;
  std::thread FThread;
};

class TEncoderFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() /
             (std::string("encoder-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
              std::to_string(getpid()));
    std::filesystem::create_directories(Folder);
    Previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
    ASSERT_TRUE(Encoder.LoadLibraries("")) << Encoder.LastErrorText();
    Encoder.SetOnStart([this](engine::TObject*, int index) { RecordStart(index); });
    Encoder.SetOnTerminate([this](engine::TObject*, const engine::TTerminateInfo& info) {
      TRecordedEvent event;
      event.Kind = TRecordedEvent::Terminate;
      event.TaskIndex = info.TaskIndex;
      event.Thread = engine::CurrentThreadId();
      event.Finished = info.Finished;
      event.Failed = info.Failed;
      event.ErrorMessage = info.ErrorMessage;
      Record(event);
      if (info.TaskIndex < 0) FinalSeen = true;
    });
  }

  void TearDown() override {
    // Nothing may run after the test's state goes: stop and free the tasks
    // first, while the handlers can still be served.
    Encoder.Stop(true);
    PumpUntil([this] { return !Encoder.Working() || Encoder.AllTerminated(); });
    if (Encoder.AllTerminated()) Encoder.ClearTasks();
    std::filesystem::current_path(Previous);
    std::filesystem::remove_all(Folder);
  }

  std::string Path(const std::string& name) const { return (Folder / name).string(); }

  // A task reading seconds of a generated 160x120 picture at 25 fps
  // (realTime: read no faster than it plays), with one output.
  int AddGeneratedTask(double seconds, const std::string& outputOptions = "-c:v mpeg4 -f null",
                       bool realTime = false, engine::TOutputOptions* output = nullptr) {
    engine::TInputOptions input;
    input.Options = std::string(realTime ? "-re " : "") + "-f lavfi";
    const int index = Encoder.AddTask(
        "testsrc2=size=160x120:rate=25:duration=" + std::to_string(seconds), &input);
    EXPECT_GE(index, 0) << Encoder.LastErrorText();
    if (index < 0) return index;
    engine::TOutputOptions defaults;
    engine::TOutputOptions& options = output ? *output : defaults;
    options.Options = outputOptions;
    const int result = Encoder.SetOutput(index, Path("out" + std::to_string(index) + ".out"), &options);
    EXPECT_GE(result, 0) << Encoder.LastErrorText();
    return index;
  }

  // Serves main-thread calls until done() holds; false when the budget ran out.
  static bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds budget = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::CheckSynchronize(5);
    }
    return true;
  }

  bool WaitFinal() { return PumpUntil([this] { return FinalSeen.load(); }); }

  void RecordStart(int index) {
    TRecordedEvent event;
    event.TaskIndex = index;
    event.Thread = engine::CurrentThreadId();
    Record(event);
  }

  void Record(const TRecordedEvent& event) {
    std::lock_guard<std::mutex> guard(EventsLock);
    Events.push_back(event);
  }

  std::vector<TRecordedEvent> RecordedEvents() {
    std::lock_guard<std::mutex> guard(EventsLock);
    return Events;
  }

  int Count(TRecordedEvent::TKind kind, int index) {
    int n = 0;
    for (const TRecordedEvent& e : RecordedEvents()) n += e.Kind == kind && e.TaskIndex == index;
    return n;
  }

  const TRecordedEvent* Find(TRecordedEvent::TKind kind, int index, std::vector<TRecordedEvent>& events) {
    for (const TRecordedEvent& e : events)
      if (e.Kind == kind && e.TaskIndex == index) return &e;
    return nullptr;
  }

  std::filesystem::path Folder;
  std::filesystem::path Previous;
  std::atomic<bool> FinalSeen{false};
  std::mutex EventsLock;
  std::vector<TRecordedEvent> Events;
  // Last: it goes first, and with it every handler that uses the above.
  engine::TFFEncoder Encoder;
};
