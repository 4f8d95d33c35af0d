#pragma once
#include <cstdint>

namespace vc {

// The preview's track bar: how many steps a source gets and what time a
// step stands for.

// The most steps the track bar takes.
constexpr int MaxTrackSteps = 32767;

// Wanted steps: one per picture when perPicture (with the stream's own
// duration when known, else the file's), else one per tenth of a second.
int64_t TrackRangeOf(bool perPicture, int64_t streamDurationUs, int64_t fileDurationUs,
                     int frameRateNum, int frameRateDen);
// The track bar's maximum for a wanted range (capped), and its page step.
int TrackMaximumOf(int64_t trackRange);
int TrackPageSizeOf(int maximum);
// t(pos): the time in µs a track position stands for; 0 when maximum <= 0.
int64_t TrackPositionTime(int position, int maximum, int64_t durationUs);
// The track position nearest to a time, at most maximum.
int TrackPositionOf(int64_t timeUs, int maximum, int64_t durationUs);

}  // namespace vc
