/*
 * Formats the engine's progress record as one status line. The frame figures are left out without
 * a frame count, and the percentage without a known total.
 */
#include "progress_line.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {

std::string TimeText(int64_t microseconds) {
  const char* sign = microseconds < 0 ? "-" : "";
  const int64_t us = std::llabs(microseconds);
  char text[48];
  // 3723456789 µs gives "01:02:03.45": hours, minutes, seconds and truncated hundredths.
  std::snprintf(text, sizeof text, "%s%02" PRId64 ":%02d:%02d.%02d", sign, us / 3600000000,
                static_cast<int>(us / 60000000 % 60), static_cast<int>(us / 1000000 % 60),
                static_cast<int>(us / 10000 % 100));
  return text;
}

}  // namespace

std::string ProgressLine(const engine::TProgressInfo& info) {
  std::string line;
  char part[96];
  if (info.CurrentFrame >= 0) {
    std::snprintf(part, sizeof part, "frame=%5d fps=%3d q=%.1f ", info.CurrentFrame,
                  info.CurrentFPS < 0 ? 0 : info.CurrentFPS, info.Quality);
    line += part;
  }
  // Bytes become kB by integer division, so 1048576 gives 1024.
  std::snprintf(part, sizeof part, "size=%8" PRId64 "kB time=%s ", info.CurrentSize / 1024,
                TimeText(info.CurrentDuration).c_str());
  line += part;
  // A negative bit rate stands for unknown.
  if (info.BitRate < 0)
    line += "bitrate=N/A";
  else {
    std::snprintf(part, sizeof part, "bitrate=%6.1fkbits/s", info.BitRate);
    line += part;
  }
  if (info.TotalDuration > 0) {
    const double percent = 100.0 * static_cast<double>(info.CurrentDuration) / static_cast<double>(info.TotalDuration);
    // Clamped to 0..100, so 5 s of a 10 s total gives " 50%".
    std::snprintf(part, sizeof part, " %3d%%", static_cast<int>(percent < 0 ? 0 : percent > 100 ? 100 : percent));
    line += part;
  }
  return line;
}
