#pragma once
#include <QDBusConnection>
#include <optional>

#include "desktop/desktop_services.h"

namespace vc {

// The real desktop: Qt's URL opening and the session bus, reached only when
// first needed (a window that never notifies never touches the bus); tests
// give a private bus.
class TSystemDesktop final : public IDesktopServices {
 public:
  TSystemDesktop() = default;
  explicit TSystemDesktop(const QDBusConnection& bus) : FBus(bus) {}
  void OpenFolder(const QString& folder) override;
  void ShowInFileManager(const QString& file) override;
  void Notify(const QString& summary, const QString& body) override;

 private:
  QDBusConnection Bus() const { return FBus ? *FBus : QDBusConnection::sessionBus(); }
  std::optional<QDBusConnection> FBus;
};

}  // namespace vc
