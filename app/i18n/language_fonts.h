#pragma once
// Fonts by language. Windows set their texts in the desktop's sans-serif
// font; Chinese texts use a CJK font (Noto Sans CJK from fonts-noto-cjk on
// Debian, with the usual alternatives after it).
#include <QFont>
#include <QString>

class QWidget;

namespace vc {

bool IsChinese(const QString& language);
QFont SansFont(int pointSize);
QFont CjkFont(int pointSize);

// Gives the window and every control in it the font's family (and, with
// wholeFont, its size and weight too). Controls the window's style sheet
// gives a font keep the font they had when the sheet was applied, so the
// sheet is applied again over the new fonts.
void ApplyWindowFont(QWidget& window, const QFont& font, bool wholeFont);

}  // namespace vc
