/*
 * Hands file names from a second start of the program to the one already running over a local
 * socket named after the lock file. The running instance calls Listen and emits FilesReceived for
 * each complete message; another start calls Send, which frames the list as a 32-bit length
 * followed by a serialized QStringList and waits for a one-byte acknowledgement. FileArguments
 * turns command-line arguments into absolute file paths before they are sent or opened.
 */
#include "startup/file_handoff.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QUrl>

namespace vc {

namespace {

// One message: a QStringList in QDataStream form; a list of file names is far
// below this, anything larger is dropped.
constexpr qint64 MaxMessageBytes = 4 * 1024 * 1024;
const char Acknowledgement = 'K';

}  // namespace

TFileHandoff::TFileHandoff(QObject* parent) : QObject(parent) {}

TFileHandoff::~TFileHandoff() {
  if (FServer) FServer->close();  // removes the socket file
}

QString TFileHandoff::SocketPathFor(const QString& lockPath) { return lockPath + QStringLiteral(".socket"); }

bool TFileHandoff::Listen(const QString& lockPath) {
  const QString path = SocketPathFor(lockPath);
  // Removes a socket left behind by a process that ended without closing it, which would otherwise
  // make listen fail.
  QLocalServer::removeServer(path);
  FServer = new QLocalServer(this);
  // Only this user may hand files over (the lock may sit in the shared temporary folder).
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) return false;
  connect(FServer, &QLocalServer::newConnection, this, &TFileHandoff::Accept);
  return true;
}

void TFileHandoff::Accept() {
  while (QLocalSocket* socket = FServer->nextPendingConnection()) {
    // The guard turns the handler into a no-op once the socket has been deleted after
    // disconnecting.
    QPointer<QLocalSocket> guarded(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, guarded] {
      if (!guarded) return;
      if (guarded->bytesAvailable() > MaxMessageBytes) {
        guarded->abort();
        return;
      }
      // Peeks rather than reads, so a partial message stays buffered until the rest arrives.
      QDataStream stream(guarded->peek(guarded->bytesAvailable()));
      quint32 size = 0;
      stream >> size;
      if (stream.status() != QDataStream::Ok) return;  // more to come
      if (size > MaxMessageBytes) {
        guarded->abort();
        return;
      }
      // Waits for all four length bytes plus the body before consuming anything.
      if (guarded->bytesAvailable() < qint64(sizeof size) + qint64(size)) return;
      guarded->read(sizeof size);
      QDataStream body(guarded->read(size));
      QStringList files;
      body >> files;
      if (body.status() != QDataStream::Ok) {
        guarded->abort();
        return;
      }
      // The acknowledgement goes out before FilesReceived, so the sender can return at once.
      guarded->write(&Acknowledgement, 1);
      guarded->flush();
      guarded->disconnectFromServer();
      emit FilesReceived(files);
    });
  }
}

// False on any step that times out or on a wrong answer; each wait gets the full timeoutMs, so the
// whole call can take up to three times it.
bool TFileHandoff::Send(const QString& lockPath, const QStringList& files, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(SocketPathFor(lockPath));
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray body;
  {
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream << files;
  }
  QByteArray message;
  {
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << quint32(body.size());
  }
  message += body;
  socket.write(message);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  if (!socket.waitForReadyRead(timeoutMs)) return false;
  char answer = 0;
  return socket.read(&answer, 1) == 1 && answer == Acknowledgement;
}

QStringList FileArguments(const QStringList& arguments) {
  QStringList files;
  bool filesOnly = false;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    if (!filesOnly && argument == QLatin1String("--")) {
      filesOnly = true;
      continue;
    }
    // A name may begin with "-": an existing file is a file, whatever its name.
    if (!filesOnly && argument.startsWith(QLatin1Char('-')) && !QFileInfo::exists(argument)) continue;
    const QUrl url(argument);
    // A file URL such as one dropped from a file manager becomes a local path; a plain path has no
    // scheme and is kept as given.
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    files << QFileInfo(path).absoluteFilePath();
  }
  return files;
}

}  // namespace vc
