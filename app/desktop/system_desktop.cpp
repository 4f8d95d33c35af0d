#include "desktop/system_desktop.h"

#include <QGuiApplication>

namespace vc {

void TSystemDesktop::Notify(const QString& summary, const QString& body) {
  FNotification.Show(QGuiApplication::applicationDisplayName(), summary, body);
}

}  // namespace vc
