/*
 * Installs Qt's own "qtbase" translation for the language in use. Apply first removes the
 * translator this object installed earlier, then maps the language name to a locale and loads the
 * file from the system folder. The object owns the installed translator and removes it when
 * destroyed, so it must live as long as Qt's texts should follow the language.
 */
#include "i18n/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vc {

QString LocaleOfLanguage(const QString& language) {
  static const struct {
    const char* Language;
    const char* Locale;
  } known[] = {{"Chinese", "zh_CN"}, {"French", "fr"},  {"German", "de"},
               {"Japanese", "ja"},   {"Russian", "ru"}, {"Spanish", "es"}};
  // Names match without letter case, so "german" gives "de".
  for (const auto& entry : known)
    if (language.compare(QLatin1String(entry.Language), Qt::CaseInsensitive) == 0)
      return QLatin1String(entry.Locale);
  return QString();
}

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

TQtTranslation::TQtTranslation() = default;

TQtTranslation::~TQtTranslation() {
  if (FTranslator) QCoreApplication::removeTranslator(FTranslator.get());
}

bool TQtTranslation::Apply(const QString& language, const QString& folder) {
  if (FTranslator) {
    QCoreApplication::removeTranslator(FTranslator.get());
    FTranslator.reset();
  }
  const QString locale = LocaleOfLanguage(language);
  // English and unknown names leave no translator installed, and only English reports true.
  if (locale.isEmpty()) return language.compare(QLatin1String("English"), Qt::CaseInsensitive) == 0;
  auto translator = std::make_unique<QTranslator>();
  // "qtbase" holds the texts of the widgets' dialogs and standard buttons.
  if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) return false;
  QCoreApplication::installTranslator(translator.get());
  FTranslator = std::move(translator);
  return true;
}

}  // namespace vc
