/*
 * Builds the taskbar title and the title strip's text from the language and from the version
 * string fixed at build time.
 */
#include "i18n/program_title.h"

#include "i18n/language_fonts.h"
#include "program_version.h"

namespace vc {

const char ProgramVersion[] = VC_PROGRAM_VERSION;

namespace {

// Our own product word, and "video converter" in Chinese.
const QString TitleWord = QStringLiteral("Tessaro");
const QString ChineseTitle = QStringLiteral("\u89C6\u9891\u8F6C\u6362\u5668");

}  // namespace

QString ApplicationTitle(const QString& language, bool withWord) {
  // Every language but Chinese gets the same English title, whatever withWord says.
  if (!IsChinese(language)) return TitleWord + QStringLiteral(" Video Converter");
  return withWord ? TitleWord + ChineseTitle : ChineseTitle;
}

QString TitleStripText(const QString& language, bool withWord) {
  return ApplicationTitle(language, withWord) + QStringLiteral(" - ") +
         QLatin1String(ProgramVersion);
}

}  // namespace vc
