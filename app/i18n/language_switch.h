#pragma once
// Switching the main window's language at run time: the language menu under
// the flag, and ApplyLanguage with everything a switch must keep or refresh.
#include <QObject>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace vc {

class TLanguageSwitch final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    QWidget* Window = nullptr;  // the main window; its controls are found by name
    QString LanguagesFolder;    // ends in "/"
    QMenu* Menu = nullptr;      // PopupMenuLanguage
    QLabel* LabelLanguage = nullptr;
    QLabel* ImageLanguage = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* LabelFile = nullptr;
    std::function<QString()> CurrentLanguage;
    std::function<void(const QString&)> SetCurrentLanguage;
    std::function<void(bool)> SuppressUpdates;
    std::function<bool()> TitlePrefixFlag;
  };

  explicit TLanguageSwitch(TLinks links, QObject* parent = nullptr);

  // Fills the menu (once, at start).
  void BuildLanguageMenu();
  // At start: the last menu item named after the current language is
  // applied; none found, the window keeps its own texts.
  void ApplySavedLanguage();
  // Pops the menu up under the flag.
  void LabelLanguageClick();
  void MenuItemClick(QAction* item);
  // Does nothing when the language's file is missing.
  void ApplyLanguage(const QString& name, int flagIndex);

  const QList<QPixmap>& Flags() const { return FFlags; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFlag(int flagIndex);
  void ApplyTitlesAndFonts(const QString& language);
  void CheckCurrentItem();

  TLinks FLinks;
  QList<QPixmap> FFlags;
};

}  // namespace vc
