#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace vc {

// Every question, message box and file dialog of the application goes through
// this seam: the program uses the real dialogs, a test answers them without a
// modal window.
class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;

  // A message box with the given text, caption, icon and buttons; the button pressed.
  virtual QMessageBox::StandardButton Message(QWidget* parent, const QString& text,
                                              const QString& caption, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons) = 0;
  // Files picked in an open dialog (empty when cancelled).
  virtual QStringList OpenFileNames(QWidget* parent, const QString& caption,
                                    const QString& folder, const QString& filter) = 0;
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                               const QString& filter) = 0;
  // A folder picked in a folder browser (empty when cancelled).
  virtual QString ExistingFolder(QWidget* parent, const QString& caption,
                                 const QString& folder) = 0;
};

// The real dialogs.
class TDialogPrompts final : public IUserPrompts {
 public:
  QMessageBox::StandardButton Message(QWidget* parent, const QString& text, const QString& caption,
                                      QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons) override;
  QStringList OpenFileNames(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override;
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) override;
  QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override;
};

}  // namespace vc
