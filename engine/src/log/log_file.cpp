/*
 * Appends lines to one log file through a descriptor that stays open between calls and is guarded
 * by a mutex. Close, also run by the destructor, drops the descriptor so that the next WriteLine
 * reopens the path.
 */
#include "log/log_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/format.h"
#include "util/system_error.h"

namespace engine {

TLogFile::~TLogFile() { Close(); }

void TLogFile::Close() {
  std::lock_guard<std::mutex> guard(Lock);
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
}

bool TLogFile::WriteLine(const std::string& path, const std::string& line, std::string& error) {
  std::lock_guard<std::mutex> guard(Lock);
  if (Fd < 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = Format("Cannot open file \"%s\". %s", path.c_str(), SystemErrorText(errno).c_str());
      return false;
    }
    // Other writers are kept out while we hold the file.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // The lock is non-blocking: when another process holds it, the call fails with that error
      // and the new descriptor is closed.
      error = Format("Cannot open file \"%s\". %s", path.c_str(), SystemErrorText(errno).c_str());
      ::close(fd);
      return false;
    }
    Fd = fd;
  }
  std::string data = line;
  data += '\n';
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t written = ::write(Fd, p, left);
    // An interrupted write is retried, a short write continues from where it stopped, and a write
    // that stores nothing is reported as ENOSPC.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = Format("Cannot write file \"%s\". %s", path.c_str(),
                     SystemErrorText(written < 0 ? errno : ENOSPC).c_str());
      return false;
    }
    p += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace engine
