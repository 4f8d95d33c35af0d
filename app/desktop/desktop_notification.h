#pragma once
// A desktop notification through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).
#include <QDBusConnection>
#include <QString>

namespace vc {

class TDesktopNotification {
 public:
  explicit TDesktopNotification(const QDBusConnection& bus = QDBusConnection::sessionBus()) : FBus(bus) {}
  // Sent without waiting for an answer; false without a session bus. No
  // service there: nothing is shown, and that is no error.
  bool Show(const QString& appName, const QString& summary, const QString& body) const;

 private:
  QDBusConnection FBus;
};

}  // namespace vc
