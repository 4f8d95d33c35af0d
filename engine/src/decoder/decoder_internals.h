#pragma once
// What a TFFDecoder owns beside its public state: library frames and packet,
// the held pictures, the filter chain, the bitmap converter and the codec
// options the open file came with.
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

  ~TDecoderInternals() {
    // Without the library nothing can be released; keeping is the lesser
    // evil at process end.
    if (!ff::av_frame_free) {
      (void)Decoded.release();
      (void)Filtered.release();
    }
    if (!ff::av_packet_free) (void)Packet.release();
  }

  bool AllocateFrames() {
    if (!Decoded) Decoded.reset(ff::av_frame_alloc());
    if (!Filtered) Filtered.reset(ff::av_frame_alloc());
    if (!Packet) Packet.reset(ff::av_packet_alloc());
    return Decoded && Filtered && Packet;
  }
};

}  // namespace engine
