/*
 * Takes the program's one-instance lock. LockPathFor picks the lock file's folder: the runtime
 * folder named by XDG_RUNTIME_DIR when it exists, else a per-user folder under the temporary
 * folder, which PrivateFolder creates or checks. The constructor opens that file, checks it and
 * tries a non-blocking exclusive flock, leaving the outcome in FState: acquired with the
 * descriptor kept in FFd, already running when another process holds the lock, or failed with
 * FError set. The destructor closes FFd, which lets the lock go.
 */
#include "startup/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace vc {

namespace {

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder only this user can enter: created 0700 when missing; refused when
// it is a link, not a folder, or someone else's.
bool PrivateFolder(const QString& folder, QString* error) {
  const QByteArray path = QFile::encodeName(folder);
  // EEXIST is accepted, so an entry that was already there goes through the same checks below as a
  // new folder.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    if (error) *error = folder + QStringLiteral(": ") + SystemReason(errno);
    return false;
  }
  struct stat status {};
  // lstat rather than stat: a symbolic link at this path is seen as a link, fails S_ISDIR and is
  // refused instead of being followed.
  if (::lstat(path.constData(), &status) != 0) {
    if (error) *error = folder + QStringLiteral(": ") + SystemReason(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
    if (error) *error = folder + QStringLiteral(": belongs to another user or is not a folder");
    return false;
  }
  // Any group or other bit makes the folder too open (mode 0755 & 0077 gives 0055), so it is
  // narrowed to 0700; chmod runs only when such a bit is set.
  if ((status.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
    if (error) *error = folder + QStringLiteral(": ") + SystemReason(errno);
    return false;
  }
  return true;
}

}  // namespace

QString TSingleInstance::LockPathFor(const QString& name, QString* error) {
  const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (!runtime.isEmpty() && QDir(runtime).exists()) return QDir(runtime).filePath(name);
  const QString folder =
      QDir(QDir::tempPath()).filePath(QStringLiteral("video-converter-%1").arg(::getuid()));
  if (!PrivateFolder(folder, error)) return QString();
  return QDir(folder).filePath(name);
}

TSingleInstance::TSingleInstance(const QString& name) {
  FPath = LockPathFor(name, &FError);
  // LockPathFor has already set FError; FState stays isFailed.
  if (FPath.isEmpty()) return;
  const QByteArray path = QFile::encodeName(FPath);
  // O_NOFOLLOW refuses a link at the lock path, and O_CLOEXEC keeps the descriptor, and with it
  // the lock, out of programs this process executes.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    FError = FPath + QStringLiteral(": ") + SystemReason(errno);
    return;
  }
  struct stat status {};
  // fstat checks the file actually opened, not whatever the path names a moment later.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
    ::close(fd);
    FError = FPath + QStringLiteral(": belongs to another user or is not a regular file");
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved before close, which may change it.
    const int reason = errno;
    ::close(fd);
    // Only a lock held elsewhere means another instance; any other flock failure is an error.
    if (reason == EWOULDBLOCK) {
      FState = isAlreadyRunning;
    } else {
      FError = FPath + QStringLiteral(": ") + SystemReason(reason);
    }
    return;
  }
  FFd = fd;
  FState = isAcquired;
}

TSingleInstance::~TSingleInstance() {
  if (FFd >= 0) ::close(FFd);  // closing releases the lock; the file stays for the next start
}

}  // namespace vc
