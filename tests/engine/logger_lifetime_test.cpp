// Lifetimes around the logger: replacing the automatic logger while other
// threads log through it, senders that are freed before their line reaches
// OnLog, and many threads logging through the libraries themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base_component.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "engine/main_thread.h"
#include "loader/ff_api.h"
#include "log/log_unit.h"

using namespace engine;

namespace {

using namespace std::chrono_literals;

// Ends its life first thing, as engine classes do.
class TThing : public TFFBaseComponent {
public:
  ~TThing() override { EndLife(); }
  const char* ClassName() const override { return "TThing"; }
};

TEST(LoggerLifetime, ReplacingTheAutomaticLoggerKeepsItUsableByThreadsHoldingIt) {
  TFFLogger& automatic = FFLogger();
  ASSERT_TRUE(automatic.CreatedAutomatically());
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&stop, t] {
      while (!stop) FFLogger().LogFmt(nullptr, llInfo, "thread %d", t);
    });
  std::this_thread::sleep_for(50ms);

  std::mutex lock;
  std::vector<std::string> lines;
  {
    TFFLogger replacement;
    replacement.SetTriggerEventInMainThread(false);
    replacement.SetOnLog([&](TObject*, int, TLogLevel, const std::string& text) {
      std::lock_guard<std::mutex> guard(lock);
      lines.push_back(text);
    });
    std::this_thread::sleep_for(50ms);
    stop = true;
    for (std::thread& thread : threads) thread.join();
    // A reference taken before the replacement still logs, and its line
    // reaches the logger now in charge. (Logged once the threads are done:
    // while they flood it, the bounded queue may drop it as its oldest line.)
    automatic.Log(nullptr, llWarning, "through the old reference");
    EXPECT_TRUE(WaitLogDrained(10000));
    replacement.SetOnLog(nullptr);
  }
  std::lock_guard<std::mutex> guard(lock);
  bool old = false;
  for (const std::string& line : lines) old |= line.find("through the old reference") != std::string::npos;
  EXPECT_TRUE(old);
  EXPECT_GT(lines.size(), 1u);
  // The one set aside serves again: there is only ever one automatic logger.
  EXPECT_EQ(&FFLogger(), &automatic);
}

TEST(LoggerLifetime, OnLogNeverReceivesASenderThatWasFreed) {
  TFFLogger logger;  // raises OnLog on the main thread, so lines wait for a pump
  std::vector<TObject*> senders;
  std::vector<std::string> names;
  logger.SetOnLog([&](TObject* sender, int, TLogLevel, const std::string&) {
    senders.push_back(sender);
    names.push_back(sender->ClassName());  // must be safe to touch
  });
  auto gone = std::make_unique<TThing>();
  TThing kept;
  std::thread worker([&] {
    logger.Log(gone.get(), llInfo, "from the object about to go");
    logger.Log(&kept, llInfo, "from the object that stays");
  });
  worker.join();
  gone.reset();
  EXPECT_TRUE(WaitLogDrained(10000));
  logger.SetOnLog(nullptr);
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0], &logger) << "a freed sender is replaced by the logger";
  EXPECT_EQ(names[0], "TFFLogger");
  EXPECT_EQ(senders[1], &kept);
  EXPECT_EQ(names[1], "TThing");
}

// An object freed on another thread while a handler holds it as sender:
// the object's end waits for the handler, which can use it to the last.
TEST(LoggerLifetime, AnObjectGoingWhileAHandlerHasItWaitsForTheHandler) {
  TFFLogger logger;
  logger.SetTriggerEventInMainThread(false);
  std::atomic<bool> inHandler{false};
  std::atomic<bool> handlerDone{false};
  std::string seen;
  logger.SetOnLog([&](TObject* sender, int, TLogLevel, const std::string&) {
    if (sender == &logger) return;
    inHandler = true;
    std::this_thread::sleep_for(200ms);
    seen = sender->ClassName();
    handlerDone = true;
  });
  auto thing = std::make_unique<TThing>();
  logger.Log(thing.get(), llInfo, "held");
  while (!inHandler) std::this_thread::sleep_for(1ms);
  std::thread freeing([&] { thing.reset(); });
  freeing.join();
  EXPECT_TRUE(handlerDone);
  EXPECT_EQ(seen, "TThing");
  logger.SetOnLog(nullptr);
}

// Lines logged through the libraries (their frames on the stack, as on
// their own threads) by many threads at once arrive whole.
TEST(LoggerLifetime, ManyThreadsLoggingThroughTheLibraryLoseNothing) {
  ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
  TFFLogger logger;
  logger.SetTriggerEventInMainThread(false);
  logger.SetLogFlags(0);
  std::mutex lock;
  std::vector<std::string> lines;
  logger.SetOnLog([&](TObject*, int, TLogLevel, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock);
    lines.push_back(text);
  });
  constexpr int Threads = 4, PerThread = 25;
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < PerThread; ++i) {
        ff::av_log(nullptr, AV_LOG_INFO, "library thread %d ", t);
        ff::av_log(nullptr, AV_LOG_INFO, "line %d\n", i);
      }
    });
  for (std::thread& w : workers) w.join();
  EXPECT_TRUE(WaitLogDrained(10000));
  logger.SetOnLog(nullptr);
  std::lock_guard<std::mutex> guard(lock);
  int ours = 0;
  for (const std::string& line : lines) ours += line.find("library thread ") != std::string::npos;
  EXPECT_EQ(ours, Threads * PerThread);
}

}  // namespace
