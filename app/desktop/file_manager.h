#pragma once
// Folders and files shown in the desktop's file manager.
#include <QDBusConnection>
#include <QString>

namespace vc {

class TFileManager {
 public:
  explicit TFileManager(const QDBusConnection& bus = QDBusConnection::sessionBus()) : FBus(bus) {}
  // The folder in the desktop's default program for folders.
  static bool OpenFolder(const QString& folder);
  // The file selected in its folder (org.freedesktop.FileManager1); without
  // such a file manager, its folder opened.
  bool ShowItem(const QString& file) const;

 private:
  QDBusConnection FBus;
};

}  // namespace vc
