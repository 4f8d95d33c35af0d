#pragma once
#include <QDBusConnection>

#include "desktop/desktop_notification.h"
#include "desktop/desktop_services.h"
#include "desktop/file_manager.h"

namespace vc {

// The real desktop: Qt's URL opening and the session bus (tests give a
// private bus).
class TSystemDesktop final : public IDesktopServices {
 public:
  explicit TSystemDesktop(const QDBusConnection& bus = QDBusConnection::sessionBus())
      : FNotification(bus), FFileManager(bus) {}
  void OpenFolder(const QString& folder) override { TFileManager::OpenFolder(folder); }
  void ShowInFileManager(const QString& file) override { FFileManager.ShowItem(file); }
  void Notify(const QString& summary, const QString& body) override;

 private:
  TDesktopNotification FNotification;
  TFileManager FFileManager;
};

}  // namespace vc
