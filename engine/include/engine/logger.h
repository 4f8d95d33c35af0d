#pragma once
// The process-wide logger. Engine objects log through TFFLogger::Log; the
// media libraries' own messages arrive through the callback the loader
// installs into avutil. Lines are assembled, filtered and queued by the
// callers; one background thread formats them, appends them to the log file
// and raises OnLog.
#include <atomic>
#include <functional>
#include <string>

#include "engine/base_component.h"

namespace engine {

enum TLogLevel { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug, llTrace };

// "Quiet", "Panic", ... "Trace".
const char* LogLevelName(TLogLevel level);
// The libraries' numeric scale: llQuiet -8, llPanic 0, ... llTrace 56.
int ToLibraryLevel(TLogLevel level);
// n / 8 (toward zero) + 1, clamped to llQuiet .. llTrace.
TLogLevel FromLibraryLevel(int libraryLevel);

// Sender is the logging object, or the logger itself for library lines and
// for lines whose object no longer exists when they are raised (the line
// still names it). An object cannot go while a handler has it as sender: its
// end waits for the handler.
using TLogEvent =
    std::function<void(TObject* sender, int threadId, TLogLevel level, const std::string& message)>;

class TFFLogger : public TFFBaseComponent {
public:
  // Replaces an automatically created logger; a second explicitly created
  // one fails with EAssertionFailed "Allow creating only one instance of
  // TFFLogger.".
  explicit TFFLogger(TFFBaseComponent* owner = nullptr);
  ~TFFLogger() override;

  const char* ClassName() const override { return "TFFLogger"; }

  // These four read and write settings shared by the whole process.
  bool Active() const;
  void SetActive(bool value);
  TLogLevel LogLevel() const;
  void SetLogLevel(TLogLevel level);
  std::string LogFile() const;
  void SetLogFile(const std::string& path);
  bool LogToFile() const;
  void SetLogToFile(bool value);

  // Bit 1: suppress repeated library lines; bit 2: level name in each line.
  static int LogFlags();
  void SetLogFlags(int flags);

  // Raise OnLog on the main thread (the log thread waits for it).
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }

  TLogEvent OnLog() const;
  void SetOnLog(TLogEvent handler);

  // No output attached (or inactive): every message is dropped at once.
  bool Silent() const { return FSilent; }
  bool CreatedAutomatically() const { return FAutoCreated; }

  void Log(TObject* sender, TLogLevel level, const std::string& message);
  void LogFmt(TObject* sender, TLogLevel level, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  // Routes avutil's log output into this logger. Needs avutil bound.
  void InstallLogCallback();

private:
  friend TFFLogger& FFLogger();
  struct AutoCreated {};
  TFFLogger(AutoCreated);
  friend struct TLogUnit;
  // Needs the settings lock held.
  void RecomputeSilent();

  std::atomic<bool> FTriggerEventInMainThread{true};
  std::atomic<bool> FSilent{true};
  bool FAutoCreated = false;
  TLogEvent FOnLog;  // guarded by the settings lock
};

// The process-wide logger; creates one when none exists.
TFFLogger& FFLogger();

}  // namespace engine
