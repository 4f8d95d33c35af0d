#pragma once
#include <QString>

namespace vc {

// Holds the program's one-instance lock for as long as it lives: an exclusive
// flock on a file named after the guard in the user's runtime folder, else in
// a private folder of the user's own in the temporary folder (another user
// can neither hold our lock nor plant a file there for us to open). The
// system drops the lock when the process dies.
class TSingleInstance {
 public:
  enum TState { isAcquired, isAlreadyRunning, isFailed };

  explicit TSingleInstance(const QString& name = QStringLiteral("KVR4518_VideoConverter"));
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  TState State() const { return FState; }
  bool Acquired() const { return FState == isAcquired; }
  // Why the lock could not be used (isFailed): the file and the system's reason.
  const QString& ErrorText() const { return FError; }
  const QString& LockPath() const { return FPath; }

  // Where the lock of that name lives; creates the private folder when the
  // runtime folder is missing. Empty with error set when no safe place exists.
  static QString LockPathFor(const QString& name, QString* error = nullptr);

 private:
  QString FPath;
  QString FError;
  TState FState = isFailed;
  int FFd = -1;
};

}  // namespace vc
