#pragma once
#include <QString>
#include <cstdint>

namespace vc {

// Microseconds as "HH:MM:SS.mmm" (hours not limited to two digits).
QString FormatTime(int64_t microseconds);

}  // namespace vc
