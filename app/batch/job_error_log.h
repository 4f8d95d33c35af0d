#pragma once
// The libraries often give the real reason of a failure only in their log
// ("PSP mode need one video and one audio stream"), while the task's own
// error says "incorrect codec parameters ?". This keeps the last error-level
// log lines so a failed job's reason can carry them. Jobs may run side by
// side: a line belongs to the job whose worker thread logged it (a thread is
// tied to its job by the job's first progress report); a line of a thread
// tied to no job goes to the first job that asks.
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "engine/logger.h"

namespace vc {

class TJobErrorLog {
 public:
  // Listens to the process's logger, passing every line on to the handler
  // that was installed before; when the last one goes, that handler is put
  // back.
  TJobErrorLog();
  ~TJobErrorLog();
  TJobErrorLog(const TJobErrorLog&) = delete;
  TJobErrorLog& operator=(const TJobErrorLog&) = delete;

  // Forgets the lines kept so far.
  void Clear();
  // The error lines logged since the last Clear or Take, oldest first (at
  // most the last few, each once), and forgets them. Waits briefly for lines
  // still queued in the logger.
  QStringList Take();
  // On a job's worker thread: this thread's lines are the job's.
  void TieThreadToJob(int job);
  // Take, for one job: its own lines and those of threads tied to no job.
  QStringList TakeForJob(int job);

  // The line's message without the logger's decorations: "[mp4 @ 0x…] text"
  // and "[Error] text" become "text".
  static QString MessageOf(const std::string& line);

 private:
  struct TListeners;
  struct TLine {
    int Thread;
    QString Message;
  };
  void Keep(int threadId, engine::TLogLevel level, const std::string& line);
  QStringList TakeWhere(const std::function<bool(int thread)>& wanted);

  std::mutex FLock;  // guards what follows
  std::vector<TLine> FLines;
  std::map<int, int> FThreadJob;
};

// reason, followed by the library's lines that say more than it does.
QString ReasonWithLibraryLines(const QString& reason, const QStringList& lines);

}  // namespace vc
