/*
 * Answers each prompt with a modal Qt dialog and hands the user's answer back as it is, with
 * nothing remembered between calls.
 */
#include "widgets/user_prompts.h"

#include <QFileDialog>

namespace vc {

QMessageBox::StandardButton TDialogPrompts::Message(QWidget* parent, const QString& text,
                                                    const QString& caption,
                                                    QMessageBox::Icon icon,
                                                    QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons, parent);
  // exec returns the pressed standard button's value, so it is cast back to the enum.
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList TDialogPrompts::OpenFileNames(QWidget* parent, const QString& caption,
                                          const QString& folder, const QString& filter) {
  // A cancelled dialog yields an empty list, which callers read as nothing chosen.
  return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString TDialogPrompts::OpenFileName(QWidget* parent, const QString& caption,
                                     const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString TDialogPrompts::ExistingFolder(QWidget* parent, const QString& caption,
                                       const QString& folder) {
  // An empty string means the browser was cancelled.
  return QFileDialog::getExistingDirectory(parent, caption, folder);
}

}  // namespace vc
