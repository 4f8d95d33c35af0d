#include <algorithm>

#include "decoder/decoder_internals.h"
#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "loader/ff_api.h"

namespace engine {

namespace {

// Pictures before the time sought that are decoded in full and held, so
// that stepping back from there stays a lookup.
constexpr int64_t HeldBeforeTarget = 16;

}  // namespace

void TFFDecoder::StartRunUp(int64_t target) {
  if (target == DecoderNoTime) return;
  const int64_t regionStart = SaturatedSub(target, HeldBeforeTarget * FrameDuration());
  F->RunUpUntil = regionStart;
  F->RegionStart = regionStart;
  F->SkippedUntil = AV_NOPTS_VALUE;
}

void TFFDecoder::PrepareRunUp(AVCodecContext* codec, const AVPacket* packet) {
  if (F->RunUpUntil == AV_NOPTS_VALUE) return;
  int64_t stamp = packet->pts;
  // Without reordering the decode stamp is the presentation stamp.
  if (stamp == AV_NOPTS_VALUE && codec->has_b_frames == 0) stamp = packet->dts;
  bool skip = false;
  if (stamp != AV_NOPTS_VALUE) {
    const AVStream* st = FormatContext()->streams[FCurrentStream];
    if (st->start_time != AV_NOPTS_VALUE) stamp = SaturatedSub(stamp, st->start_time);
    const int64_t time = ff::av_rescale_q(stamp, st->time_base, AV_TIME_BASE_Q);
    if (time < F->RunUpUntil) {
      skip = true;
      // Whether the codec drops it is its own affair: counted as dropped.
      if (F->SkippedUntil == AV_NOPTS_VALUE || time > F->SkippedUntil) F->SkippedUntil = time;
    } else {
      F->RunUpUntil = AV_NOPTS_VALUE;  // every packet from here on is decoded in full
    }
  }
  // A picture nothing refers to and that is shown well before the target
  // need not be decoded; later pictures come out the same without it.
  codec->skip_frame = skip ? std::max(static_cast<AVDiscard>(F->SkipFrame), AVDISCARD_NONREF)
                           : static_cast<AVDiscard>(F->SkipFrame);
}

void TFFDecoder::HoldPicture(int64_t pts) {
  if (F->RegionStart == AV_NOPTS_VALUE) return;
  // A picture that may have been dropped since the last one held leaves a
  // gap: what is held cannot serve as the pictures before this one.
  // Releasing them also lets the codec reuse their buffers.
  TPictureHistory& history = F->History;
  const bool gap = F->SkippedUntil != AV_NOPTS_VALUE &&
                   (history.Empty() || history.At(history.Count() - 1).PTS == DecoderNoTime ||
                    F->SkippedUntil > history.At(history.Count() - 1).PTS);
  if (gap) history.Clear();
  if (pts != DecoderNoTime && pts >= F->RegionStart) F->RegionStart = AV_NOPTS_VALUE;
}

}  // namespace engine
