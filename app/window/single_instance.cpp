/*
 * Takes an exclusive, non-blocking flock on a per-user lock file at construction and keeps the
 * descriptor until destruction. A failed open or a lock held elsewhere leaves fd_ at -1, which
 * Acquired reports.
 */
#include "window/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

namespace vc {

QString TSingleInstance::LockPathFor(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
    return QDir(QString::fromLocal8Bit(runtime)).filePath(name);
  return QDir(QDir::tempPath()).filePath(name + QStringLiteral("-%1").arg(getuid()));
}

TSingleInstance::TSingleInstance(const QString& name) : path_(LockPathFor(name)) {
  const QByteArray path = QFile::encodeName(path_);
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // LOCK_NB makes a held lock fail at once rather than wait.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

TSingleInstance::~TSingleInstance() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock; the file stays for the next start
}

}  // namespace vc
