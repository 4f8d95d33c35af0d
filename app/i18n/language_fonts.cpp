/*
 * Builds the sans-serif and CJK fonts the windows use. It also applies a font to a window and
 * every child widget: its families alone, or the whole font.
 */
#include "i18n/language_fonts.h"

#include <QStringList>
#include <QWidget>

namespace vc {

bool IsChinese(const QString& language) { return language == QLatin1String("Chinese"); }

QFont SansFont(int pointSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize);
  return font;
}

QFont CjkFont(int pointSize) {
  QFont font;
  // Families are tried in order, ending with the generic sans-serif when no CJK font is installed.
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize);
  return font;
}

void ApplyWindowFont(QWidget& window, const QFont& font, bool wholeFont) {
  const QString sheet = window.styleSheet();
  // Clearing the sheet lets setFont reach the controls it styles. Setting it again afterwards puts
  // the sheet's own rules back over the new fonts.
  if (!sheet.isEmpty()) window.setStyleSheet(QString());
  window.setFont(font);
  for (QWidget* control : window.findChildren<QWidget*>()) {
    // Without wholeFont, each control keeps its own size and weight and takes only the family.
    QFont own = wholeFont ? font : control->font();
    own.setFamilies(font.families());
    control->setFont(own);
  }
  if (!sheet.isEmpty()) window.setStyleSheet(sheet);
}

}  // namespace vc
