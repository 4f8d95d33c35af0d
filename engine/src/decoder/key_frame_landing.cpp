#include <algorithm>

#include "decoder/decoder_internals.h"
#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "loader/ff_api.h"

namespace engine {

namespace {

// Packets of the stream read while looking for a key frame before giving
// up: far more than a group of pictures of any common source; a stream
// that marks no key frames must not be read to its end at every seek.
constexpr int MaxScanPackets = 20000;
// Tries at moving the library's landing further back.
constexpr int MaxRetreats = 24;

// The temporal reference of an MPEG-1/2 picture (its place in display
// order within its group), -1 when the packet holds no picture header.
int Mpeg12TemporalReference(const AVPacket* packet) {
  const uint8_t* data = packet->data;
  for (int i = 0; i + 5 < packet->size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0)
      return (data[i + 4] << 2) | (data[i + 5] >> 6);
  return -1;
}

}  // namespace

int64_t TFFDecoder::PacketStamp(const AVPacket* packet) const {
  if (packet->pts != AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE) return packet->pts;
  // No presentation stamp of its own: program streams stamp only packets
  // that begin a picture, so pictures sharing one (still pictures) get a
  // decode stamp the library interpolates. A reordered picture is shown
  // after the B-pictures decoded behind it: an MPEG-1/2 key frame with
  // temporal reference r follows r of them, and is shown one picture after
  // the last; taking its decode stamp would put it before pictures of the
  // group it opens.
  const AVStream* st = FormatContext()->streams[FCurrentStream];
  const AVCodecID codec = st->codecpar->codec_id;
  if (!(packet->flags & AV_PKT_FLAG_KEY) || (codec != AV_CODEC_ID_MPEG1VIDEO && codec != AV_CODEC_ID_MPEG2VIDEO))
    return packet->dts;
  const int reference = Mpeg12TemporalReference(packet);
  const bool reordered = reference > 0 || st->codecpar->video_delay > 0 || (FCodecContext && FCodecContext->has_b_frames > 0);
  AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
  if (reference < 0 || !reordered || rate.num <= 0 || rate.den <= 0) return packet->dts;
  const int64_t picture = ff::av_rescale_q(1, av_inv_q(rate), st->time_base);
  return SaturatedAdd(packet->dts, (reference + 1) * picture);
}

int64_t TFFDecoder::StreamStamp(int64_t microseconds) const {
  const AVStream* st = FormatContext()->streams[FCurrentStream];
  int64_t stamp = ff::av_rescale_q_rnd(microseconds, AV_TIME_BASE_Q, st->time_base,
                                       static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  if (st->start_time != AV_NOPTS_VALUE) stamp = SaturatedAdd(stamp, st->start_time);
  return stamp;
}

void TFFDecoder::ForgetPosition() {
  if (FCodecContext) {
    ff::avcodec_flush_buffers(FCodecContext);
    FCodecContext->skip_frame = static_cast<AVDiscard>(F->SkipFrame);
  }
  F->Pending.clear();
  F->LandingKey = AV_NOPTS_VALUE;
  F->RunUpUntil = AV_NOPTS_VALUE;
  F->RegionStart = AV_NOPTS_VALUE;
  F->SkippedUntil = AV_NOPTS_VALUE;
  const int64_t shown = FFramePTS;
  ResetPictureState();
  if (shown != DecoderNoTime) FPreviousPTS = shown;
  ResetAudioState();
  FEndOfStream = false;
  FDraining = false;
  FReadError = 0;
  FLandingDTS = DecoderNoTime;
}

int TFFDecoder::ReadPacket(AVPacket* packet) {
  if (!F->Pending.empty()) {
    ff::av_packet_move_ref(packet, F->Pending.front().get());
    F->Pending.pop_front();
    return 0;
  }
  MarkOpStart();
  return ff::av_read_frame(FormatContext(), packet);
}

TFFDecoder::TScan TFFDecoder::ScanForKeyFrame(int64_t limit, TKeyChoice choice) {
  std::deque<TPacketPtr>& pending = F->Pending;
  pending.clear();
  F->LandingKey = AV_NOPTS_VALUE;
  F->ScanStart = -2;
  TPacketPtr packet(ff::av_packet_alloc());
  if (!packet) return TScan::Failed;
  // AtOrBefore: pending holds the run from the latest key frame stamped at
  // or before the limit; late tells that the first key frame read was
  // already past it (kept in pending for a landing at the start).
  bool late = false;
  int scanned = 0;
  for (;;) {
    MarkOpStart();
    const int result = ff::av_read_frame(FormatContext(), packet.get());
    if (result < 0) break;
    if (F->ScanStart == -2) F->ScanStart = packet->pos;
    if (packet->stream_index != FCurrentStream) {
      ff::av_packet_unref(packet.get());
      continue;
    }
    if (++scanned > MaxScanPackets) {
      ff::av_packet_unref(packet.get());
      if (pending.empty()) return TScan::Exhausted;
      break;
    }
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    const int64_t stamp = PacketStamp(packet.get());
    const bool stampPast = stamp != AV_NOPTS_VALUE && stamp > limit;
    TPacketPtr held(ff::av_packet_alloc());
    if (!held) return TScan::Failed;
    ff::av_packet_move_ref(held.get(), packet.get());

    if (choice == TKeyChoice::After) {
      if (key && stampPast) {
        F->LandingKey = stamp;
        pending.push_back(std::move(held));
        return TScan::Found;
      }
      continue;
    }
    if (key && !stampPast) {
      // A later key frame still before the limit: decoding starts there.
      pending.clear();
      F->LandingKey = stamp;
      pending.push_back(std::move(held));
      continue;
    }
    if (pending.empty()) {
      // Nothing decodable before the limit since the landing.
      if (key) {
        late = true;
        F->LandingKey = stamp;
        pending.push_back(std::move(held));
        return TScan::Late;
      }
      continue;
    }
    // Once a packet is decoded after the limit, any later key frame is
    // shown after it too.
    const int64_t dts = held->dts != AV_NOPTS_VALUE ? held->dts : stamp;
    const bool past = (key && stampPast) || (dts != AV_NOPTS_VALUE && dts > limit);
    pending.push_back(std::move(held));
    if (past) return TScan::Found;
  }
  if (pending.empty()) return TScan::None;
  return late ? TScan::Late : TScan::Found;
}

TFFDecoder::TLanding TFFDecoder::LandOnKeyFrame(int64_t stamp, TKeyChoice choice) {
  const AVStream* st = FormatContext()->streams[FCurrentStream];
  const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  // The library was asked for the key frame at or before the stamp; the
  // scan checks where it landed and finds the latest one from there.
  int64_t seekStamp = stamp;
  int64_t step = std::max<int64_t>(1, ff::av_rescale_q(1000000, AV_TIME_BASE_Q, st->time_base));
  TLanding landing = TLanding::Inexact;
  int64_t landedAt = -2;
  for (int attempt = 0; attempt < MaxRetreats; ++attempt) {
    if (attempt > 0) {
      if (FCodecContext) ff::avcodec_flush_buffers(FCodecContext);
      MarkOpStart();
      int result = DoSeek(FCurrentStream, seekStamp, AVSEEK_FLAG_BACKWARD);
      if (result < 0) result = DoSeek(FCurrentStream, seekStamp, 0);
      if (result < 0) return TLanding::Failed;
    }
    const TScan scan = ScanForKeyFrame(stamp, TKeyChoice::AtOrBefore);
    if (scan == TScan::Failed) return TLanding::Failed;
    // A stream that marks no key frames: looking further back finds none
    // either.
    if (scan == TScan::Exhausted) break;
    if (scan == TScan::Found) {
      landing = TLanding::Exact;
      break;
    }
    // Landed after the key frame wanted. Asked for a time before the
    // stream's start and landed where the previous try did, the library
    // cannot go further back: the first key frame is the one.
    if (seekStamp < start && F->ScanStart == landedAt) {
      if (scan == TScan::Late) landing = TLanding::Exact;
      break;
    }
    landedAt = F->ScanStart;
    seekStamp = SaturatedSub(std::min(seekStamp, stamp), step);
    step = SaturatedAdd(step, step);
  }
  if (landing != TLanding::Exact || choice == TKeyChoice::AtOrBefore) return landing;

  // The first key frame after the stamp: in what was read ahead, or further
  // on.
  std::deque<TPacketPtr>& pending = F->Pending;
  while (!pending.empty()) {
    const AVPacket* packet = pending.front().get();
    const int64_t packetStamp = PacketStamp(packet);
    if ((packet->flags & AV_PKT_FLAG_KEY) && packetStamp != AV_NOPTS_VALUE && packetStamp > stamp) {
      F->LandingKey = packetStamp;
      return TLanding::Exact;
    }
    pending.pop_front();
  }
  const TScan scan = ScanForKeyFrame(stamp, TKeyChoice::After);
  if (scan == TScan::Found) return TLanding::Exact;
  return scan == TScan::Failed ? TLanding::Failed : TLanding::Inexact;
}

}  // namespace engine
