#include "core/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vc {

int64_t RoundEven(double value) {
  // The default floating-point rounding mode is to nearest, ties to even.
  return static_cast<int64_t>(std::nearbyint(value));
}

QString DecimalText(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  if (value == 0) return QStringLiteral("0");
  // 15 significant digits, rounded once by the C library; the layout is ours
  // so that the separator never follows the locale.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  const char* e = std::strchr(buffer, 'e');
  if (!e) return QStringLiteral("0");
  const int exponent = std::atoi(e + 1);
  QString digits;
  for (const char* p = buffer; p < e; ++p)
    if (*p >= '0' && *p <= '9') digits += QLatin1Char(*p);
  while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

  QString text;
  if (value < 0) text += QLatin1Char('-');
  if (exponent < -5 || exponent >= 15) {
    text += digits.left(1);
    if (digits.size() > 1) text += QLatin1Char('.') + digits.mid(1);
    text += QLatin1Char('E') + QString::number(exponent);
  } else if (exponent >= 0) {
    const int integerDigits = exponent + 1;
    if (digits.size() <= integerDigits) {
      text += digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
    } else {
      text += digits.left(integerDigits) + QLatin1Char('.') + digits.mid(integerDigits);
    }
  } else {
    text += QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
  }
  return text;
}

QString SecondsText(int64_t microseconds) { return DecimalText(static_cast<double>(microseconds) / 1000000.0); }

}  // namespace vc
