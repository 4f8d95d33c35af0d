#include "tasks/confirm_text.h"

namespace vc {

namespace {

// Every occurrence of what replaced by with, unless with itself contains what
// (which would make the result ambiguous).
QString ReplaceAll(QString text, const QString& what, const QString& with) {
  if (with.contains(what)) return text;
  return text.replace(what, with);
}

}  // namespace

QString ConversionConfirmText(const QString& pattern, const QStringList& checkedNames) {
  const int n = static_cast<int>(checkedNames.size());
  QString list = QStringLiteral("\n");
  bool dotsWritten = false;
  for (int k = 1; k <= n; ++k) {
    if (k == 1 || k == 2 || k == n) {
      list += QString::number(k) + QStringLiteral(" - ") + checkedNames[k - 1] + QLatin1Char('\n');
    } else if (!dotsWritten) {
      list += QStringLiteral("......\n");
      dotsWritten = true;
    }
  }
  QString text = ReplaceAll(pattern, QStringLiteral("1%"), QString::number(n));
  return ReplaceAll(text, QStringLiteral("2%"), list);
}

}  // namespace vc
