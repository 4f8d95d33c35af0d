#include "core/language_tags.h"

#include <QLocale>

namespace vc {

namespace {

// Only the two- and three-letter codes the containers use: the far longer
// ISO 639-3 list would take ordinary words of a file name for languages.
QLocale::Language LanguageOf(const QString& code) {
  if (code.size() != 2 && code.size() != 3) return QLocale::AnyLanguage;
  return QLocale::codeToLanguage(code.toLower(), QLocale::ISO639Part1 | QLocale::ISO639Part2);
}

bool Known(QLocale::Language language) { return language != QLocale::AnyLanguage && language != QLocale::C; }

}  // namespace

QString LanguageOfWord(const QString& word) {
  const QLocale::Language language = LanguageOf(word);
  if (!Known(language)) return QString();
  if (word.size() == 3) return word.toLower();
  return QLocale::languageToCode(language, QLocale::ISO639Part2B);
}

bool SameLanguage(const QString& a, const QString& b) {
  if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
  const QLocale::Language first = LanguageOf(a);
  return Known(first) && first == LanguageOf(b);
}

}  // namespace vc
