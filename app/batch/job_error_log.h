#pragma once
// The libraries often give the real reason of a failure only in their log
// ("PSP mode need one video and one audio stream"), while the task's own
// error says "incorrect codec parameters ?". This keeps the last error-level
// log lines so a failed job's reason can carry them. Jobs run one after
// another, so the lines since the previous job ended belong to the job that
// ends next.
#include <QString>
#include <QStringList>
#include <mutex>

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

  // The line's message without the logger's decorations: "[mp4 @ 0x…] text"
  // and "[Error] text" become "text".
  static QString MessageOf(const std::string& line);

 private:
  struct TListeners;
  void Keep(engine::TLogLevel level, const std::string& line);

  std::mutex FLock;
  QStringList FLines;  // guarded by FLock
};

// reason, followed by the library's lines that say more than it does.
QString ReasonWithLibraryLines(const QString& reason, const QStringList& lines);

}  // namespace vc
