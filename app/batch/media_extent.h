#pragma once
// How much media a file really holds, as the decoder finds it: containers
// write their length into a header, and a file that starts late or lost its
// end still claims the header's length.
#include <QString>
#include <cstdint>

namespace engine {
class TFFDecoder;
}

namespace vc {

struct TMediaExtent {
  int64_t Start = -1;  // µs, first picture (audio only: first sample)
  int64_t End = -1;    // µs, end of the last picture (or sample)
  int64_t HeaderEnd = -1;  // µs, where the container claims the media ends
  bool Known() const { return Start >= 0 && End > Start; }
  int64_t Length() const { return Known() ? End - Start : -1; }
  // The claimed length that holds no media: what a cut-off file lost.
  int64_t MissingEnd() const { return Known() && HeaderEnd > End ? HeaderEnd - End : 0; }
};

// The file open in decoder: with video, from the first decoded picture to the
// end of the last one; audio only, the audio stream's own start and length.
// Moves the decoder's position.
TMediaExtent MeasureMediaExtent(engine::TFFDecoder& decoder);

// The first sound stream's extent in fileName, from its packets' times (any
// thread; libraries loaded): a film's sound may start after its pictures or
// stop before them. Unknown when the times do not tell.
TMediaExtent MeasureSoundExtent(const QString& fileName);

// Opens fileName with a decoder of its own (any thread; libraries loaded).
// A video file's end is read from its last packets' times, without decoding
// (all its packets when it cannot seek); only a file whose packets carry no
// times is decoded.
TMediaExtent MeasureFileExtent(const QString& fileName);

}  // namespace vc
