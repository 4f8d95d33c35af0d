#pragma once
// Numbers as argument texts want them: "." always, at most 15 significant
// digits, no trailing zeros, exponent for tiny values (1E-6).
#include <QString>
#include <cstdint>

namespace vc {

QString DecimalText(double value);
// Microseconds written as seconds in the decimal format.
QString SecondsText(int64_t microseconds);
// Round to nearest, ties to even.
int64_t RoundEven(double value);

}  // namespace vc
