#pragma once
// Where a stream of an opened file ends, told by its packets' times alone:
// no decoder is opened and nothing is decoded, so checking a finished output
// costs a read of its last group of pictures, not their decoding.
#include <cstdint>

namespace engine {

class TCustomDecoder;

// The end (µs on the file's timeline: the latest packet's time plus its
// duration) of the stream's packets read from the key frame at or before
// fromUs to the end of the file. A packet's presentation time is taken, its
// decoding time where the container gives none. -1 when a packet carries
// neither, when no packet of the stream follows fromUs, or when the file
// cannot seek: the caller then decodes. Moves the file's read position.
int64_t StreamEndFromPackets(TCustomDecoder& decoder, int streamIndex, int64_t fromUs);

// The same for a file just opened (nothing read from it yet), its packets
// read from the first without seeking: for a file that cannot seek (the
// library finds no place to seek to in an FLV of one picture).
int64_t StreamEndFromAllPackets(TCustomDecoder& decoder, int streamIndex);

}  // namespace engine
