#pragma once
// What a TFFDecoder owns beside its public state: library frames and packet,
// the held pictures, the filter chain, the bitmap converter and the codec
// options the open file came with.
#include <cstdint>
#include <deque>

#include "convert/format_converter.h"
#include "decoder/picture_history.h"
#include "decoder/video_filter_graph.h"
#include "options/dictionary.h"
#include "util/media_ptr.h"

namespace engine {

struct TDecoderInternals {
  // Allocated on first use: the decoder may be created before the libraries
  // are loaded.
  TFramePtr Decoded;
  TFramePtr Filtered;
  TPacketPtr Packet;
  TPictureHistory History;
  TVideoFilterGraph FilterGraph;
  TFormatConverter Converter;
  TDictionary CodecOptions;
  // Packets of the current stream read ahead while looking for a key
  // frame, decoded before anything the demuxer gives next.
  std::deque<TPacketPtr> Pending;
  // Presentation stamp (stream time base) of the key frame a seek landed
  // on: pictures before it cannot be rebuilt from there.
  int64_t LandingKey = AV_NOPTS_VALUE;
  // Byte position of the first packet a key frame search read (-1 unknown,
  // -2 none): where the library landed.
  int64_t ScanStart = -2;
  // While packets stamped before RunUpUntil (µs) are sent, pictures nothing
  // refers to are not decoded; pictures before RegionStart (µs) are shown
  // but not held, since the run has gaps.
  int64_t RunUpUntil = AV_NOPTS_VALUE;
  int64_t RegionStart = AV_NOPTS_VALUE;
  // The latest time (µs) of a packet sent while pictures were being dropped.
  int64_t SkippedUntil = AV_NOPTS_VALUE;
  // The codec's own skip setting, put back after a run-up.
  int SkipFrame = 0;

  ~TDecoderInternals() {
    // Without the library nothing can be released; keeping is the lesser
    // evil at process end.
    if (!ff::av_frame_free) {
      (void)Decoded.release();
      (void)Filtered.release();
    }
    if (!ff::av_packet_free) {
      (void)Packet.release();
      for (TPacketPtr& packet : Pending) (void)packet.release();
    }
  }

  bool AllocateFrames() {
    if (!Decoded) Decoded.reset(ff::av_frame_alloc());
    if (!Filtered) Filtered.reset(ff::av_frame_alloc());
    if (!Packet) Packet.reset(ff::av_packet_alloc());
    return Decoded && Filtered && Packet;
  }
};

}  // namespace engine
