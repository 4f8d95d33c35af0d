/*
 * Formats microseconds as hours, minutes, seconds and milliseconds, dropping rather than rounding
 * the sub-millisecond rest.
 */
#include "core/time_text.h"

namespace vc {

QString FormatTime(int64_t microseconds) {
  const int64_t ms = microseconds / 1000;
  const int64_t seconds = ms / 1000;
  return QString::asprintf("%.2d:%.2d:%.2d.%.3d", int(seconds / 3600), int(seconds / 60 % 60),
                           int(seconds % 60), int(ms % 1000));
}

}  // namespace vc
