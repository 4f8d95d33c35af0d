#include "i18n/language_fonts.h"

#include <QStringList>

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
  font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN"),
                    QStringLiteral("Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(pointSize);
  return font;
}

}  // namespace vc
