#include "batch/job_error_log.h"

#include <QRegularExpression>
#include <set>

#include "engine/log_drain.h"

namespace vc {

namespace {

constexpr int KeptLines = 3;

}  // namespace

// Every live TJobErrorLog hears the logger through one handler, installed
// while any exists, so they may come and go in any order.
struct TJobErrorLog::TListeners {
  std::mutex Lock;
  std::set<TJobErrorLog*> Logs;
  engine::TLogEvent Previous;  // the handler found when the first one came
  bool PreviousInMainThread = true;

  static TListeners& Instance() {
    static TListeners listeners;
    return listeners;
  }
  void Add(TJobErrorLog* log) {
    std::unique_lock<std::mutex> lock(Lock);
    const bool first = Logs.empty();
    Logs.insert(log);
    if (!first) return;
    engine::TFFLogger& logger = engine::FFLogger();
    Previous = logger.OnLog();
    PreviousInMainThread = logger.TriggerEventInMainThread();
    // Alone, the handler needs no GUI thread: lines are kept under a lock.
    if (!Previous) logger.SetTriggerEventInMainThread(false);
    engine::TLogEvent previous = Previous;
    lock.unlock();  // SetOnLog waits for a running handler, which may take Lock
    engine::FFLogger().SetOnLog([this, previous](engine::TObject* sender, int threadId, engine::TLogLevel level,
                                                 const std::string& message) {
      if (previous) previous(sender, threadId, level, message);
      std::lock_guard<std::mutex> guard(Lock);
      for (TJobErrorLog* listener : Logs) listener->Keep(level, message);
    });
  }
  void Remove(TJobErrorLog* log) {
    std::unique_lock<std::mutex> lock(Lock);
    Logs.erase(log);
    if (!Logs.empty()) return;
    engine::TLogEvent previous = std::move(Previous);
    lock.unlock();  // SetOnLog waits for a running handler, which takes Lock
    engine::FFLogger().SetOnLog(previous);
    engine::FFLogger().SetTriggerEventInMainThread(PreviousInMainThread);
  }
};

TJobErrorLog::TJobErrorLog() { TListeners::Instance().Add(this); }

TJobErrorLog::~TJobErrorLog() { TListeners::Instance().Remove(this); }

void TJobErrorLog::Keep(engine::TLogLevel level, const std::string& line) {
  if (level == engine::llQuiet || level > engine::llError) return;
  const QString message = MessageOf(line);
  if (message.isEmpty()) return;
  std::lock_guard<std::mutex> lock(FLock);
  FLines.removeAll(message);
  FLines << message;
  while (FLines.size() > KeptLines) FLines.removeFirst();
}

void TJobErrorLog::Clear() {
  engine::WaitLogDrained(500);
  std::lock_guard<std::mutex> lock(FLock);
  FLines.clear();
}

QStringList TJobErrorLog::Take() {
  engine::WaitLogDrained(1000);
  std::lock_guard<std::mutex> lock(FLock);
  QStringList lines;
  lines.swap(FLines);
  return lines;
}

QString TJobErrorLog::MessageOf(const std::string& line) {
  // "12:00:00.000 [0000abcd]* [mp4 @ 0x55d0] [Error] text (repeated 2 times)"
  static const QRegularExpression decoration(
      QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d+\\s+)?(\\[[^\\]]*\\]\\*?\\s*)*"));
  static const QRegularExpression repeated(QStringLiteral("\\s*\\(repeated \\d+ times\\)$"));
  QString text = QString::fromStdString(line).trimmed();
  text.remove(decoration);
  text.remove(repeated);
  return text.trimmed();
}

QString ReasonWithLibraryLines(const QString& reason, const QStringList& lines) {
  QStringList more;
  for (const QString& line : lines)
    if (!reason.contains(line)) more << line;
  if (more.isEmpty()) return reason;
  if (reason.isEmpty()) return more.join(QStringLiteral("; "));
  return reason + QStringLiteral(" (") + more.join(QStringLiteral("; ")) + QLatin1Char(')');
}

}  // namespace vc
