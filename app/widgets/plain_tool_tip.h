#pragma once
#include <QString>

namespace vc {

// A tool tip that shows text exactly as written: a file named "<u>x.mp4"
// must not come out underlined (tool tips guess rich text from the text).
QString PlainToolTip(const QString& text);

}  // namespace vc
