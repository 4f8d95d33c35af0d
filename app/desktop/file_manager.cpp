/*
 * Shows files and folders in the desktop's file manager. ShowItem asks a registered FileManager1
 * service to select the file, and falls back to OpenFolder on the file's folder.
 */
#include "desktop/file_manager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace vc {

bool TFileManager::OpenFolder(const QString& folder) {
  return !folder.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool TFileManager::ShowItem(const QString& file) const {
  const QString service = QStringLiteral("org.freedesktop.FileManager1");
  QDBusConnectionInterface* names = FBus.isConnected() ? FBus.interface() : nullptr;
  // The call is sent without waiting for a reply, so the service is checked first, or a missing
  // one would go unnoticed.
  if (names && names->isServiceRegistered(service).value()) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       service, QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    if (FBus.send(call)) return true;
  }
  return OpenFolder(QFileInfo(file).absolutePath());
}

}  // namespace vc
