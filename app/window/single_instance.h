#pragma once
#include <QString>

namespace vc {

// Holds the program's one-instance lock for as long as it lives: an exclusive
// flock on a file named after the guard in the user's runtime folder (else the
// temporary folder, with the user id in the name, so users do not block each
// other). The system drops the lock when the process dies.
class TSingleInstance {
 public:
  explicit TSingleInstance(const QString& name = QStringLiteral("KVR4518_VideoConverter"));
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // False when another process holds the lock.
  bool Acquired() const { return fd_ >= 0; }
  const QString& LockPath() const { return path_; }

  static QString LockPathFor(const QString& name);

 private:
  QString path_;
  int fd_ = -1;
};

}  // namespace vc
