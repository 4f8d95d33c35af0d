#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include "core/qt_main_thread_bridge.h"
#include "window/main_window.h"
#include "window/single_instance.h"
#include "window/user_prompts.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("video-converter"));
  QApplication::setStyle(QStringLiteral("Fusion"));

  vc::TSingleInstance instance;
  if (!instance.Acquired()) {
    // Fixed texts: no language is loaded yet.
    QMessageBox::information(nullptr, QStringLiteral("Information"),
                             QStringLiteral("The software is already running!"));
    return 0;
  }

  // Engine events from worker threads are served by the Qt event loop.
  vc::TQtMainThreadBridge bridge;
  vc::TDialogPrompts prompts;
  int result = 0;
  {
    vc::TFrmDUzizudiri window(prompts, vc::TFrmDUzizudiri::DefaultPlaces());
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    result = app.exec();
  }
  return result;
}
