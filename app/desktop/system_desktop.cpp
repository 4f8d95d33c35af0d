/*
 * Passes the window's desktop requests to TFileManager and TDesktopNotification. Each is built on
 * the given bus or, without one, on the session bus at the moment of the call.
 */
#include "desktop/system_desktop.h"

#include <QGuiApplication>

#include "desktop/desktop_notification.h"
#include "desktop/file_manager.h"

namespace vc {

void TSystemDesktop::OpenFolder(const QString& folder) { TFileManager::OpenFolder(folder); }

void TSystemDesktop::ShowInFileManager(const QString& file) { TFileManager(Bus()).ShowItem(file); }

void TSystemDesktop::Notify(const QString& summary, const QString& body) {
  TDesktopNotification(Bus()).Show(QGuiApplication::applicationDisplayName(), summary, body);
}

}  // namespace vc
