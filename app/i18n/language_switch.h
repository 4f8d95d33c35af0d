#pragma once
// Switching the main window's language at run time: the language menu under
// the flag, and ApplyLanguage with everything a switch must keep or refresh.
#include <QObject>
#include <QList>
#include <QPixmap>
#include <QString>

#include "i18n/qt_translation.h"

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace vc {

struct TMessageTexts;

class TLanguageSwitch final : public QObject {
  Q_OBJECT
 public:
  // The language files' texts go on the window's controls by their object
  // names; the flag (ImageLanguage), its caption (LabelLanguage) and the
  // title strip (LabelTitle) are found there too. The language menu
  // (PopupMenuLanguage) is the switch's own. languagesFolder ends in "/".
  TLanguageSwitch(QWidget& window, QString languagesFolder, QObject* parent = nullptr);

  // Fills the menu (once, at start).
  void BuildLanguageMenu();
  // At start, with the settings' language and title flag: the last menu
  // item named after the language is applied; none found, the window keeps
  // its own texts (and the saved name stays the current language).
  void ApplySavedLanguage(const QString& language, bool titlePrefixFlag);
  // Pops the menu up under the flag.
  void LabelLanguageClick();
  void MenuItemClick(QAction* item);
  // Does nothing when the language's file is missing.
  void ApplyLanguage(const QString& name, int flagIndex);

  const QList<QPixmap>& Flags() const { return FFlags; }
  const QString& CurrentLanguage() const { return FLanguage; }

 signals:
  // The language file's texts are on the window: the views show their own
  // texts (held choices, words from messages) again.
  void TextsReplaced();
  void LanguageChanged(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowFlag(int flagIndex);
  void ApplyTitlesAndFonts(const QString& language);
  void CheckCurrentItem();

  void RefreshShownMessages(const TMessageTexts& before);

  QWidget& FWindow;
  QString FLanguagesFolder;
  QMenu* FMenu;  // the window's child
  QLabel* FLabelLanguage;
  QLabel* FImageLanguage;
  QLabel* FLabelTitle;
  QList<QPixmap> FFlags;
  QString FLanguage = QStringLiteral("English");
  bool FTitlePrefixFlag = true;
  TQtTranslation FQtTranslation;
};

}  // namespace vc
