#pragma once
// Owning pointers for library frames and packets.
#include <memory>

#include "loader/ff_api.h"

namespace engine {

struct TFrameDeleter {
  void operator()(AVFrame* frame) const { ff::av_frame_free(&frame); }
};
struct TPacketDeleter {
  void operator()(AVPacket* packet) const { ff::av_packet_free(&packet); }
};

using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

}  // namespace engine
