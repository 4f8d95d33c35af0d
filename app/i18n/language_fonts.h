#pragma once
// Fonts by language. Windows set their texts in the desktop's sans-serif
// font; Chinese texts use a CJK font (Noto Sans CJK from fonts-noto-cjk on
// Debian, with the usual alternatives after it).
#include <QFont>
#include <QString>

namespace vc {

bool IsChinese(const QString& language);
QFont SansFont(int pointSize);
QFont CjkFont(int pointSize);

}  // namespace vc
