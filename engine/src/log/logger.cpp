/*
 * TFFLogger is the front end to the process-wide log unit, and its settings live in the unit under
 * SettingsLock. One logger is current at a time: the explicit one, or the automatic one from
 * FFLogger. Each settings change recomputes the silence flag, which Log checks without a lock
 * before doing any work. InstallLogCallback routes the media libraries' own messages into the same
 * unit.
 */
#include "engine/logger.h"

#include <algorithm>

#include "engine/exceptions.h"
#include "loader/ff_api.h"
#include "log/log_unit.h"
#include "log/svt_log_level.h"
#include "util/format.h"

namespace engine {

namespace {
const char* const LevelNames[] = {"Quiet", "Panic",   "Fatal", "Error", "Warning",
                                  "Info",  "Verbose", "Debug", "Trace"};
}

const char* LogLevelName(TLogLevel level) {
  // Indexes the name table by the enum value; anything outside llQuiet..llTrace gets an empty
  // name.
  return level >= llQuiet && level <= llTrace ? LevelNames[level] : "";
}

// Each level step is 8 library units: level 5 gives (5 - 1) * 8 = 32, and level 0 gives -8.
int ToLibraryLevel(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

TLogLevel FromLibraryLevel(int libraryLevel) {
  // Inverse of ToLibraryLevel for multiples of 8, clamped to 0..8: 40 gives 6, 44 also gives 6,
  // and -8 gives 0.
  return static_cast<TLogLevel>(std::clamp(libraryLevel / 8 + 1, 0, 8));
}

TFFLogger::TFFLogger(TFFBaseComponent* owner) : TFFBaseComponent(owner) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.LoggerLock);
  TFFLogger* current = unit.Current;
  // A second explicit logger throws; a current automatic logger may be replaced.
  if (current != nullptr && !current->FAutoCreated)
    throw EAssertionFailed("Allow creating only one instance of TFFLogger.");
  std::lock_guard<std::mutex> callbackGuard(unit.CallbackLock);
  std::lock_guard<std::mutex> settingsGuard(unit.SettingsLock);
  RecomputeSilent();
  // The automatic logger is only set aside, not freed: another thread may
  // be in the middle of logging through it.
  unit.SetCurrent(this);
}

// An automatic logger does not make itself current. FFLogger does that while holding all three
// locks.
TFFLogger::TFFLogger(AutoCreated) : TFFBaseComponent(nullptr), FAutoCreated(true) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  RecomputeSilent();
}

TFFLogger::~TFFLogger() {
  EndLife();
  TLogUnit* unit = LiveLogUnit();
  if (unit == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(unit->LoggerLock);
    std::lock_guard<std::mutex> callbackGuard(unit->CallbackLock);
    std::lock_guard<std::mutex> settingsGuard(unit->SettingsLock);
    FOnLog = nullptr;
    if (unit->Current == this) {
      // With no current logger, CurrentSilent becomes true and Log drops everything until FFLogger
      // brings the automatic logger back.
      unit->SetCurrent(nullptr);
      unit->File.Close();
    }
  }
  // Waits after releasing the locks. The log thread takes LoggerLock while it holds HandlerLock,
  // so waiting under LoggerLock would never end.
  unit->WaitForHandlerCall();
}

TFFLogger& FFLogger() {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.LoggerLock);
  if (TFFLogger* current = unit.Current) return *current;
  // At most one automatic logger ever: the one set aside comes back.
  if (!unit.AutoLogger) unit.AutoLogger.reset(new TFFLogger(TFFLogger::AutoCreated{}));
  std::lock_guard<std::mutex> callbackGuard(unit.CallbackLock);
  std::lock_guard<std::mutex> settingsGuard(unit.SettingsLock);
  unit.AutoLogger->RecomputeSilent();
  unit.SetCurrent(unit.AutoLogger.get());
  return *unit.AutoLogger;
}

void TFFLogger::RecomputeSilent() {
  TLogUnit& unit = LogUnit();
  // Callers hold SettingsLock. The logger is silent unless the unit is active and either a handler
  // is set or file logging is on with a named file. With no handler, file logging on and an empty
  // path, it is silent.
  FSilent = !(unit.Active && (FOnLog || (unit.LogToFile && !unit.LogFile.empty())));
  if (unit.Current == this) unit.CurrentSilent = FSilent.load();
}

bool TFFLogger::Active() const {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  return unit.Active;
}

void TFFLogger::SetActive(bool value) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  unit.Active = value;
  RecomputeSilent();
}

TLogLevel TFFLogger::LogLevel() const { return FromLibraryLevel(LogUnit().CurrentLevel); }

void TFFLogger::SetLogLevel(TLogLevel level) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  const int libraryLevel = ToLibraryLevel(level);
  if (unit.CurrentLevel == libraryLevel) return;
  unit.CurrentLevel = libraryLevel;
  if (ff::av_log_set_level) ff::av_log_set_level(libraryLevel);
  PassLogLevelToSvt(libraryLevel);
}

std::string TFFLogger::LogFile() const {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  return unit.LogFile;
}

void TFFLogger::SetLogFile(const std::string& path) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  if (unit.LogFile != path) {
    unit.LogFile = path;
    unit.File.Close();  // the next line opens the new file
  }
  RecomputeSilent();
}

bool TFFLogger::LogToFile() const {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  return unit.LogToFile;
}

void TFFLogger::SetLogToFile(bool value) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  if (unit.LogToFile != value) {
    unit.LogToFile = value;
    unit.File.Close();
  }
  RecomputeSilent();
}

int TFFLogger::LogFlags() { return LogUnit().LogFlags; }

void TFFLogger::SetLogFlags(int flags) {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  if (unit.LogFlags == flags) return;
  unit.LogFlags = flags;
  // Bit 1 folds repeated library lines and bit 2 adds the level name to each line. The value also
  // goes to avutil when it is bound.
  if (ff::av_log_set_flags) ff::av_log_set_flags(flags);
}

TLogEvent TFFLogger::OnLog() const {
  TLogUnit& unit = LogUnit();
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  return FOnLog;
}

void TFFLogger::SetOnLog(TLogEvent handler) {
  TLogUnit& unit = LogUnit();
  {
    std::lock_guard<std::mutex> guard(unit.SettingsLock);
    FOnLog = std::move(handler);
    RecomputeSilent();
  }
  // Waits outside SettingsLock because the log thread reads the handler under that lock while
  // holding HandlerLock. A handler that calls this itself on the log thread returns at once.
  unit.WaitForHandlerCall();
}

void TFFLogger::Log(TObject* sender, TLogLevel level, const std::string& message) {
  TLogUnit& unit = LogUnit();
  // The process-wide logger's state counts, even when called through an
  // automatic logger that has been set aside since.
  if (unit.CurrentSilent || ToLibraryLevel(level) > unit.CurrentLevel) return;
  std::lock_guard<std::mutex> guard(unit.SettingsLock);
  TLogItem item;
  StartItem(item, 1, sender, sender, level);
  StoreObjectText(item, message);
  unit.Output(std::move(item));
}

void TFFLogger::LogFmt(TObject* sender, TLogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  va_end(args);
  Log(sender, level, text);
}

void TFFLogger::InstallLogCallback() {
  if (!ff::av_log_set_callback || !ff::av_log_set_level)
    throw EAssertionFailed("InstallLogCallback needs avutil bound");
  TLogUnit& unit = LogUnit();
  ff::av_log_set_callback(LibraryLogCallback);
  // Pushes the stored flags and level to the libraries, so settings made before the callback was
  // installed take effect.
  if (ff::av_log_set_flags) ff::av_log_set_flags(unit.LogFlags);
  ff::av_log_set_level(unit.CurrentLevel);
  PassLogLevelToSvt(unit.CurrentLevel);
}

}  // namespace engine
