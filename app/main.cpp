#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "core/app_folder.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "core/window_start_check.h"
#include "i18n/program_title.h"
#include "i18n/qt_translation.h"
#include "i18n/start_language.h"
#include "startup/file_handoff.h"
#include "startup/task_list_keeper.h"
#include "window/main_window.h"
#include "startup/single_instance.h"
#include "widgets/user_prompts.h"

int main(int argc, char* argv[]) {
  // Before Qt: without a display it would abort with a misleading hint.
  if (const auto early = vc::WindowStartCheck(std::vector<std::string>(argv + 1, argv + argc), std::getenv)) {
    std::fputs(early->Text.c_str(), early->ToStandardOutput ? stdout : stderr);
    return early->ExitCode;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("video-converter"));
  QApplication::setApplicationVersion(QLatin1String(vc::ProgramVersion));
  QApplication::setStyle(QStringLiteral("Fusion"));
  // The desktop entry's name ties the window to its entry and icon in docks
  // and task bars; the icon itself ships inside the program too.
  QGuiApplication::setDesktopFileName(QStringLiteral("video-converter"));
  Q_INIT_RESOURCE(app_icon);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/vc/video-converter.png")));

  // Files on the command line (an "Open with" from a file manager) are added
  // like a drop onto the task list.
  const QStringList files = vc::FileArguments(QApplication::arguments().mid(1));
  vc::TSingleInstance instance;
  if (instance.State() == vc::TSingleInstance::isFailed) {
    // Not another copy: the lock itself cannot be used. Said in the saved
    // language; the translation ends with this scope, before any window.
    vc::TQtTranslation qtTexts;
    vc::LoadSavedLanguage(vc::OptionsFilePath(), vc::LanguagesFolder(), qtTexts);
    QMessageBox::critical(nullptr, vc::Messages().MS_Error,
                          vc::Messages().MS_LockFailed + QLatin1Char('\n') + instance.ErrorText());
    return 1;
  }
  if (!instance.Acquired()) {
    // The running window takes the files; without files (or when it does
    // not answer) the second start says why it ends.
    if (!files.isEmpty() && vc::TFileHandoff::Send(instance.LockPath(), files)) return 0;
    vc::TQtTranslation qtTexts;
    vc::LoadSavedLanguage(vc::OptionsFilePath(), vc::LanguagesFolder(), qtTexts);
    QMessageBox::information(nullptr, vc::Messages().MS_Info, vc::Messages().MS_AlreadyRunning);
    return 0;
  }

  // Engine events from worker threads are served by the Qt event loop.
  vc::TQtMainThreadBridge bridge;
  vc::TDialogPrompts prompts;
  int result = 0;
  {
    vc::TMainWindow window(prompts, vc::TMainWindow::DefaultPlaces());
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    vc::TFileHandoff handoff;
    QObject::connect(&handoff, &vc::TFileHandoff::FilesReceived, &window, [&window](const QStringList& received) {
      window.AddStartFiles(received);
      window.raise();
      window.activateWindow();
    });
    handoff.Listen(instance.LockPath());
    // Once the window is up: a list left by a crash is offered back first,
    // then the files of this start join it.
    QTimer::singleShot(0, &window, [&window, files] {
      window.Keeper().OfferRestore();
      window.AddStartFiles(files);
    });
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    result = app.exec();
  }
  return result;
}
