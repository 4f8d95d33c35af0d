#pragma once
// Files given to a second start of the program go to the running window,
// as a drop would: the running instance listens on a local socket beside
// its single-instance lock, a second start sends its files there and ends.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace vc {

class TFileHandoff final : public QObject {
  Q_OBJECT
 public:
  explicit TFileHandoff(QObject* parent = nullptr);
  ~TFileHandoff() override;

  // The socket beside lockPath (the lock must be held: an old socket there is
  // a leftover and is replaced). False when it cannot listen.
  bool Listen(const QString& lockPath);

  // From a second start: hands files to the instance holding lockPath's lock.
  // False when no instance answered (or did not take them) in time.
  static bool Send(const QString& lockPath, const QStringList& files, int timeoutMs = 5000);

  static QString SocketPathFor(const QString& lockPath);

 signals:
  void FilesReceived(const QStringList& files);

 private:
  void Accept();

  QLocalServer* FServer = nullptr;
};

// Program arguments that name files, made absolute (file:// URLs too), in
// their order. An argument beginning with "-" is a file when such a file
// exists or when it follows "--"; other such options are left out.
QStringList FileArguments(const QStringList& arguments);

}  // namespace vc
