#include "engine/packet_times.h"

#include <algorithm>

#include "engine/custom_decoder.h"
#include "loader/ff_api.h"
#include "util/media_ptr.h"

namespace engine {

namespace {

// The end (µs) of the stream's packets read from the current position to the
// end of the file; -1 when a packet carries no time or none is found.
int64_t EndOfPacketsRead(AVFormatContext* context, int streamIndex) {
  const AVStream* stream = context->streams[streamIndex];
  const AVRational microseconds{1, AV_TIME_BASE};
  TPacketPtr packet(ff::av_packet_alloc());
  if (!packet) return -1;
  // A packet without a duration lasts one frame of the stream's rate.
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  const int64_t frame = rate.num > 0 && rate.den > 0 ? ff::av_rescale_q(1, av_inv_q(rate), stream->time_base) : 0;
  int64_t end = -1;
  while (ff::av_read_frame(context, packet.get()) >= 0) {
    if (packet->stream_index == streamIndex) {
      const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (stamp == AV_NOPTS_VALUE) {
        ff::av_packet_unref(packet.get());
        return -1;
      }
      const int64_t duration = packet->duration > 0 ? packet->duration : frame;
      end = std::max(end, ff::av_rescale_q(stamp + duration, stream->time_base, microseconds));
    }
    ff::av_packet_unref(packet.get());
  }
  return end;
}

AVFormatContext* StreamContext(TCustomDecoder& decoder, int streamIndex) {
  AVFormatContext* context = decoder.FormatContext();
  if (!context || streamIndex < 0 || streamIndex >= static_cast<int>(context->nb_streams)) return nullptr;
  return context;
}

}  // namespace

int64_t StreamEndFromPackets(TCustomDecoder& decoder, int streamIndex, int64_t fromUs) {
  AVFormatContext* context = StreamContext(decoder, streamIndex);
  if (!context) return -1;
  const AVStream* stream = context->streams[streamIndex];
  const int64_t target = ff::av_rescale_q(std::max<int64_t>(fromUs, 0), AVRational{1, AV_TIME_BASE}, stream->time_base);
  if (ff::av_seek_frame(context, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0) return -1;
  return EndOfPacketsRead(context, streamIndex);
}

int64_t StreamEndFromAllPackets(TCustomDecoder& decoder, int streamIndex) {
  AVFormatContext* context = StreamContext(decoder, streamIndex);
  return context ? EndOfPacketsRead(context, streamIndex) : -1;
}

}  // namespace engine
