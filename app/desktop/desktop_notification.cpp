#include "desktop/desktop_notification.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace vc {

namespace {
const char* const Service = "org.freedesktop.Notifications";
constexpr int ExpireDefault = -1;  // the server's own timeout
}  // namespace

bool TDesktopNotification::Show(const QString& appName, const QString& summary, const QString& body) const {
  if (!FBus.isConnected()) return false;
  const QString service = QLatin1String(Service);
  QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                     service, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("video-converter"));
  call << appName << uint(0) << QStringLiteral("video-converter") << summary << body << QStringList() << hints
       << ExpireDefault;
  // Not waited for: a slow or missing notification server never holds up
  // the window (the bus's error reply for a missing one is dropped).
  return FBus.send(call);
}

}  // namespace vc
