#pragma once
// What the window asks of the desktop: a folder opened, a file shown in the
// file manager, a notification. Tests put a fake here so nothing opens.
#include <QString>

namespace vc {

class IDesktopServices {
 public:
  virtual ~IDesktopServices() = default;
  virtual void OpenFolder(const QString& folder) = 0;
  // The file selected in its folder where the file manager can do that.
  virtual void ShowInFileManager(const QString& file) = 0;
  // Nothing, and no error, when the desktop shows no notifications.
  virtual void Notify(const QString& summary, const QString& body) = 0;
};

}  // namespace vc
