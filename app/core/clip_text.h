#pragma once
// Times written on the command line.
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

// "90", "61.5", "1:30", "00:01:30.250" → µs; nothing when malformed or negative.
std::optional<int64_t> ParseTimeText(const QString& text);

struct TClipRange {
  int64_t Start = 0;
  std::optional<int64_t> End;  // none: to the end of the source
};

// "START-END" or "START-" (to the end); nothing when malformed or END is
// not after START.
std::optional<TClipRange> ParseClipText(const QString& text);

}  // namespace vc
