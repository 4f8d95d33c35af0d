/*
 * Each call forwards to the held prompts with this window as the dialog parent, so every dialog
 * opens over it. Both the prompts and the window are held by reference and not owned, so they must
 * outlive this object.
 */
#include "widgets/window_prompts.h"

#include "widgets/user_prompts.h"

namespace vc {

QMessageBox::StandardButton TWindowPrompts::Message(const QString& text, const QString& caption,
                                                    QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons) const {
  // The window's address becomes the dialog parent, so the box is modal to it.
  return FPrompts.Message(&FWindow, text, caption, icon, buttons);
}

QStringList TWindowPrompts::OpenFileNames(const QString& caption, const QString& folder,
                                          const QString& filter) const {
  return FPrompts.OpenFileNames(&FWindow, caption, folder, filter);
}

QString TWindowPrompts::OpenFileName(const QString& caption, const QString& folder, const QString& filter) const {
  return FPrompts.OpenFileName(&FWindow, caption, folder, filter);
}

QString TWindowPrompts::ExistingFolder(const QString& caption, const QString& folder) const {
  return FPrompts.ExistingFolder(&FWindow, caption, folder);
}

}  // namespace vc
