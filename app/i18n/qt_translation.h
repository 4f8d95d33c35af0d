#pragma once
// Qt's own texts (the buttons of message boxes, file and folder dialogs) in
// the language in use, from the translations the system installs for Qt
// (Debian: qt6-translations-l10n). Without them Qt's texts stay English.
#include <QString>
#include <memory>

class QTranslator;

namespace vc {

// The locale name of one of our language files' languages ("German" gives
// "de", "Chinese" "zh_CN"); empty for English and for names it does not know.
QString LocaleOfLanguage(const QString& language);

// The folder the system keeps Qt's translations in.
QString QtTranslationsFolder();

class TQtTranslation {
 public:
  TQtTranslation();
  ~TQtTranslation();
  TQtTranslation(const TQtTranslation&) = delete;
  TQtTranslation& operator=(const TQtTranslation&) = delete;

  // Replaces the translation this object installed by the language's; true
  // when Qt's texts now follow it (English needs none and gives true).
  bool Apply(const QString& language, const QString& folder = QtTranslationsFolder());

 private:
  std::unique_ptr<QTranslator> FTranslator;  // installed while set
};

}  // namespace vc
