#pragma once
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace vc {

class IUserPrompts;

// The questions, messages and file dialogs of one window: every one opens
// over that window, so the parts of the window ask without holding it.
class TWindowPrompts final {
 public:
  TWindowPrompts(IUserPrompts& prompts, QWidget& window) : FPrompts(prompts), FWindow(window) {}

  QMessageBox::StandardButton Message(const QString& text, const QString& caption, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons) const;
  QStringList OpenFileNames(const QString& caption, const QString& folder, const QString& filter) const;
  QString OpenFileName(const QString& caption, const QString& folder, const QString& filter) const;
  QString ExistingFolder(const QString& caption, const QString& folder) const;
  // The window the program's own forms open over and centre on.
  QWidget& Window() const { return FWindow; }
  // The prompts themselves, for a window of its own that asks over itself.
  IUserPrompts* Plain() const { return &FPrompts; }

 private:
  IUserPrompts& FPrompts;
  QWidget& FWindow;
};

}  // namespace vc
