#include "batch/job_error_log.h"

#include <QRegularExpression>
#include <set>

#include "engine/log_drain.h"
#include "engine/main_thread.h"

namespace vc {

namespace {

constexpr int KeptLines = 3;
// Lines kept over all threads: enough for a few jobs failing at once.
constexpr size_t KeptOverall = 64;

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
      for (TJobErrorLog* listener : Logs) listener->Keep(threadId, level, message);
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

void TJobErrorLog::Keep(int threadId, engine::TLogLevel level, const std::string& line) {
  if (level == engine::llQuiet || level > engine::llError) return;
  const QString message = MessageOf(line);
  if (message.isEmpty()) return;
  std::lock_guard<std::mutex> lock(FLock);
  std::erase_if(FLines, [&](const TLine& kept) { return kept.Thread == threadId && kept.Message == message; });
  FLines.push_back({threadId, message});
  if (FLines.size() > KeptOverall) FLines.erase(FLines.begin());
}

void TJobErrorLog::Clear() {
  engine::WaitLogDrained(500);
  std::lock_guard<std::mutex> lock(FLock);
  FLines.clear();
  FThreadJob.clear();
}

QStringList TJobErrorLog::Take() {
  return TakeWhere([](int) { return true; });
}

void TJobErrorLog::TieThreadToJob(int job) {
  const int thread = static_cast<int>(engine::CurrentThreadId());
  std::lock_guard<std::mutex> lock(FLock);
  FThreadJob[thread] = job;
}

QStringList TJobErrorLog::TakeForJob(int job) {
  return TakeWhere([this, job](int thread) {
    const auto tied = FThreadJob.find(thread);
    return tied == FThreadJob.end() || tied->second == job;
  });
}

QStringList TJobErrorLog::TakeWhere(const std::function<bool(int thread)>& wanted) {
  engine::WaitLogDrained(1000);
  std::lock_guard<std::mutex> lock(FLock);
  QStringList lines;
  std::erase_if(FLines, [&](const TLine& line) {
    if (!wanted(line.Thread)) return false;
    lines.removeAll(line.Message);
    lines << line.Message;
    return true;
  });
  while (lines.size() > KeptLines) lines.removeFirst();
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
