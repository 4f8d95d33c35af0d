#pragma once
#include <QDir>
#include <QString>

#include "window/main_window.h"

namespace vc {

// Where a main window under test keeps its files: settings, scratch folder
// and the task list kept against a crash all live in the test's own folder,
// so test programs running side by side never share a file and never touch
// the user's. The libraries and language files are the build's own.
inline TMainWindowPlaces TestWindowPlaces(const QString& home) {
  TMainWindowPlaces places = TMainWindow::DefaultPlaces();
  const QDir folder(home);
  places.OptionsFile = folder.filePath(QStringLiteral("Options.ini"));
  places.TmpFolder = folder.filePath(QStringLiteral("Tmp/"));
  places.HelpPage = folder.filePath(QStringLiteral("no-help.html"));
  places.TaskListStore = folder.filePath(QStringLiteral("tasks.json"));
  return places;
}

}  // namespace vc
