#include "log/log_unit.h"

#include <chrono>
#include <ctime>

#include "engine/log_drain.h"
#include "engine/main_thread.h"
#include "engine/notice.h"
#include "runtime/object_life.h"
#include "util/format.h"

namespace engine {

namespace {
std::atomic<TLogUnit*> LiveUnit{nullptr};
}

TLogUnit::TLogUnit() { LiveUnit = this; }

TLogUnit::~TLogUnit() {
  StopThread();
  std::unique_ptr<TFFLogger> autoLogger;
  {
    // A late library callback finds the logger gone and drops its message.
    std::lock_guard<std::mutex> loggerGuard(LoggerLock);
    std::lock_guard<std::mutex> callbackGuard(CallbackLock);
    Current = nullptr;
    CurrentSilent = true;
    autoLogger = std::move(AutoLogger);
    LiveUnit = nullptr;
  }
  autoLogger.reset();
  PendingQueue.Clear();
  OutputQueue.Clear();
  LastItem.Clear();
  File.Close();
  LogFile.clear();
}

TLogUnit& LogUnit() {
  static TLogUnit unit;
  return unit;
}

TLogUnit* LiveLogUnit() { return LiveUnit; }

void EnsureLogUnit() { LogUnit(); }

void TLogUnit::SetCurrent(TFFLogger* logger) {
  Current = logger;
  CurrentSilent = logger == nullptr || logger->Silent();
}

void TLogUnit::DisableLogToFile() {
  std::lock_guard<std::mutex> loggerGuard(LoggerLock);
  std::lock_guard<std::mutex> settingsGuard(SettingsLock);
  LogToFile = false;
  if (TFFLogger* logger = Current) logger->RecomputeSilent();
}

void TLogUnit::Output(TLogItem&& item) {
  {
    std::lock_guard<std::mutex> guard(ThreadLock);
    if (!Thread.joinable() && !ThreadTerminated) Thread = std::thread([this] { ThreadMain(); });
  }
  OutputQueue.Push(std::move(item));
}

bool TLogUnit::Drained() const { return OutputQueue.Count() == 0 && !Emitting; }

bool WaitLogDrained(int timeoutMs) {
  TLogUnit& unit = LogUnit();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!unit.Drained()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The log thread may be waiting for the main thread to raise OnLog.
    if (IsMainThread()) CheckSynchronize(1);
    else std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void TLogUnit::StopThread() {
  ThreadTerminated = true;
  std::thread thread;
  {
    std::lock_guard<std::mutex> guard(ThreadLock);
    thread = std::move(Thread);
  }
  if (!thread.joinable()) return;
  // The thread may be blocked in a main-thread call: keep serving them.
  while (!ThreadFinished) {
    if (IsMainThread()) CheckSynchronize(10);
    else std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  thread.join();
}

void TLogUnit::ThreadMain() {
  LogThreadId = std::this_thread::get_id();
  TLogItem item;
  while (!ThreadTerminated) {
    Emitting = true;
    if (OutputQueue.Pop(item)) {
      try {
        EmitItem(item);
      } catch (const std::exception& e) {
        ShowNotice(TNoticeKind::Information, "Information", e.what());
      }
      item.Clear();
    }
    Emitting = false;
    while (!ThreadTerminated && !OutputQueue.NotEmpty().WaitFor(10)) {
    }
  }
  ThreadFinished = true;
}

namespace {

std::string TimeText(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  return Format("%.2d:%.2d:%.2d.%.3d ", local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
}

}  // namespace

void TLogUnit::EmitItem(TLogItem& item) {
  std::string line = TimeText(item.Time);
  line += Format(item.ThreadID == MainThreadId() ? "[%.8x]* " : "[%.8x] ", item.ThreadID);
  line += item.Prefix;
  const int flags = LogFlags;
  if (flags & 2) {
    line += '[';
    line += LogLevelName(item.Level);
    line += "] ";
  }
  line += item.TextPtr();
  item.HeapText.reset();
  if (item.RepeatCount > 1) line += Format(" (repeated %d times)", item.RepeatCount);

  std::string path;
  bool toFile;
  {
    std::lock_guard<std::mutex> guard(SettingsLock);
    toFile = LogToFile && !LogFile.empty();
    path = LogFile;
  }
  if (toFile) {
    std::string error;
    if (!File.WriteLine(path, line, error)) {
      File.Close();
      DisableLogToFile();
      ShowNotice(TNoticeKind::Information, "Information", error);
    }
  }

  bool inMainThread = false;
  {
    std::lock_guard<std::mutex> guard(LoggerLock);
    if (Current == nullptr) return;
    inMainThread = Current.load()->TriggerEventInMainThread();
  }
  const int threadId = static_cast<int>(item.ThreadID);
  const TLogLevel level = item.Level;
  // The handler is looked up where it runs, so a handler that was replaced
  // or cleared meanwhile is not called any more.
  auto raise = [&] {
    TLogEvent handler;
    TObject* sender = item.Sender;
    TFFLogger* logger;
    {
      std::lock_guard<std::mutex> guard(LoggerLock);
      logger = Current;
      if (logger == nullptr) return;
      handler = logger->OnLog();
      if (!item.FromObject) sender = logger;
    }
    if (!handler) return;
    // The sender may be gone since it logged: the handler then gets the
    // logger (the line still names the sender), and a sender that is there
    // cannot go while the handler has it.
    std::unique_lock<std::recursive_mutex> senderHeld;
    if (item.SenderLife) {
      senderHeld = std::unique_lock<std::recursive_mutex>(item.SenderLife->Lock);
      if (!item.SenderLife->Alive) sender = logger;
    }
    handler(sender, threadId, level, line);
  };
  if (inMainThread) {
    Synchronize(raise);
  } else {
    std::lock_guard<std::mutex> guard(HandlerLock);
    raise();
  }
}

void TLogUnit::WaitForHandlerCall() {
  // The handler itself may change it (on the log thread): nothing to wait for.
  if (LogThreadId.load() == std::this_thread::get_id()) return;
  // On the main thread, keep serving main-thread calls while waiting: the
  // running handler may be waiting for one.
  while (!HandlerLock.try_lock()) {
    if (IsMainThread()) CheckSynchronize(1);
    else std::this_thread::yield();
  }
  HandlerLock.unlock();
}

}  // namespace engine
