#pragma once
// The logger's process-wide state: settings, locks, the two queues, the last
// library line for repeat suppression and the log thread. Created on first
// use; its end stops the log thread (queued items are not written).
#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/logger.h"
#include "log/log_file.h"
#include "log/log_item.h"
#include "log/log_queue.h"

namespace engine {

struct TLogUnit {
  TLogUnit();
  ~TLogUnit();

  // Settings, guarded by SettingsLock; CurrentLevel is also read without it.
  std::mutex SettingsLock;
  bool Active = true;
  std::atomic<int> CurrentLevel{32};
  std::atomic<int> LogFlags{3};
  std::string LogFile;
  bool LogToFile = false;
  TLogFile File;  // used by the log thread only; closed under SettingsLock

  // Serialises the library callback: line assembly and repeat tracking.
  std::mutex CallbackLock;
  TLogItem LastItem;

  TLogQueue PendingQueue;
  TLogQueue OutputQueue;

  // The process-wide logger. AutoLogger is the one created on demand: an
  // explicit logger replaces it as the process-wide one, but it stays (and
  // comes back when that one goes) until the unit ends, since other threads
  // may still be logging through a reference to it.
  // Lock order: LoggerLock, then CallbackLock, then SettingsLock.
  std::mutex LoggerLock;
  std::atomic<TFFLogger*> Current{nullptr};
  std::unique_ptr<TFFLogger> AutoLogger;
  // Whether the process-wide logger drops everything: what Log looks at,
  // whichever logger it is called on.
  std::atomic<bool> CurrentSilent{true};
  // Makes logger the process-wide one; needs all three locks held.
  void SetCurrent(TFFLogger* logger);

  // Log-to-file switched off after a write failure.
  void DisableLogToFile();

  // Pushes to OutputQueue, starting the log thread on first use.
  void Output(TLogItem&& item);
  // Returns once no OnLog handler runs on the log thread, so that a caller
  // that cleared or replaced the handler is not called back afterwards.
  void WaitForHandlerCall();
  // True once the output queue is empty and no item is being written.
  bool Drained() const;

private:
  void ThreadMain();
  void EmitItem(TLogItem& item);
  void StopThread();

  std::mutex ThreadLock;
  std::thread Thread;
  std::atomic<bool> ThreadTerminated{false};
  std::atomic<bool> ThreadFinished{false};
  std::atomic<bool> Emitting{false};
  std::atomic<std::thread::id> LogThreadId{};
  // Held while OnLog runs on the log thread.
  std::mutex HandlerLock;
};

TLogUnit& LogUnit();
// The unit when it exists and is not being destroyed; never creates it.
TLogUnit* LiveLogUnit();
// Makes sure the log unit exists (so it outlives whatever calls this first).
void EnsureLogUnit();

// The callback installed into avutil (av_log_set_callback).
void LibraryLogCallback(void* context, int level, const char* format, va_list args) noexcept;

// Waits up to timeoutMs until every queued line has been written out.
bool WaitLogDrained(int timeoutMs);

}  // namespace engine
