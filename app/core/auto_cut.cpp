#include "core/auto_cut.h"

#include <cmath>

#include "core/time_text.h"

namespace vc {

namespace {

constexpr int64_t OneSecond = 1'000'000;

// Track position of a time; ties go to the even step like every other
// rounded figure of the program.
int32_t TrackPositionOf(int64_t time, int64_t duration, int32_t trackMax) {
  if (duration <= 0) return 0;
  return static_cast<int32_t>(std::nearbyint(double(time) / double(duration) * trackMax));
}

}  // namespace

bool ApplyAutoCut(TCusOutputOptions& record, int headSeconds, int tailSeconds) {
  if (!record.Valid || !record.SettingsSaved) return false;
  const int64_t duration = record.SrcDuration;
  const int64_t head = int64_t(headSeconds) * OneSecond;
  const int64_t tail = int64_t(tailSeconds) * OneSecond;
  record.CutEnabled = true;
  record.CutChecked = true;
  if (duration - head <= OneSecond) return true;  // longer than the source: times stay

  record.ClipStart = head;
  record.ClipSeek = head;
  record.TrackSelStart = TrackPositionOf(record.ClipStart, duration, record.TrackMax);
  if (duration - head - tail > OneSecond) {
    record.ClipEnd = duration - tail;
    record.TrackSelEnd = TrackPositionOf(record.ClipEnd, duration, record.TrackMax);
  } else if (record.ClipEnd == NoTime || record.ClipEnd <= record.ClipStart) {
    // The tail does not fit, and the old end (none yet, or one before the new
    // start) would leave no clip at all although the head was cut.
    record.ClipEnd = duration;
    record.TrackSelEnd = record.TrackMax;
  }
  record.ClipOutputStart = record.ClipStart;
  return true;
}

QString ClipTimeText(const TCusOutputOptions& record, const QString& totalTimeText) {
  const bool clip = record.CutEnabled && record.CutChecked && record.ClipStart != UnsetTime &&
                    record.ClipEnd != NoTime && record.ClipEnd >= record.ClipStart;
  return clip ? FormatTime(record.ClipEnd - record.ClipStart) : totalTimeText;
}

}  // namespace vc
