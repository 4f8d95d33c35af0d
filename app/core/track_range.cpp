/*
 * Turns a source's durations and frame rate into a step count for the preview's track bar, caps
 * that count as the bar's maximum, and picks a page step. It also converts between bar positions
 * and times, so the same maximum and duration must be passed both ways.
 */
#include "core/track_range.h"

#include <algorithm>
#include <cmath>

namespace vc {

int64_t TrackRangeOf(bool perPicture, int64_t streamDurationUs, int64_t fileDurationUs,
                     int frameRateNum, int frameRateDen) {
  if (perPicture && frameRateDen > 0) {
    const int64_t duration = streamDurationUs > 0 ? streamDurationUs : fileDurationUs;
    // Example: 10 s at 30000/1001 gives llround(10 × 30000 / 1001) = 300 steps.
    return std::llround(double(duration) / 1000000.0 * frameRateNum / frameRateDen);
  }
  // Otherwise ten steps per second: 12.34 s gives 123 steps.
  return std::llround(double(fileDurationUs) / 1000000.0 * 10.0);
}

int TrackMaximumOf(int64_t trackRange) {
  return int(std::clamp<int64_t>(trackRange, 0, MaxTrackSteps));
}

int TrackPageSizeOf(int maximum) {
  if (maximum <= 9) return 2;
  // From 100 up, about twenty pages span the bar: a maximum of 300 pages by 15.
  if (maximum >= 100) return maximum / 20;
  return 5;
}

int64_t TrackPositionTime(int position, int maximum, int64_t durationUs) {
  if (maximum <= 0) return 0;
  return std::llround(double(position) / double(maximum) * double(durationUs));
}

int TrackPositionOf(int64_t timeUs, int maximum, int64_t durationUs) {
  if (durationUs <= 0 || maximum <= 0) return 0;
  const int64_t position = std::llround(double(maximum) * double(timeUs) / double(durationUs));
  return int(std::clamp<int64_t>(position, 0, maximum));
}

}  // namespace vc
