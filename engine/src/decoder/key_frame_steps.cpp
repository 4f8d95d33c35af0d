#include <algorithm>

#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

namespace {

constexpr const char* PreviousKeyFramePrefix = "Could not seek to the previous key-frame. ";
// Far more than any file needs; a damaged one must not keep the search
// going for ever.
constexpr int MaxKeyFrameAttempts = 256;

}  // namespace

bool TFFDecoder::DecodeNextKeyFrame(int streamIndex) {
  if (!SelectStream(streamIndex)) return false;
  const int64_t reference = FFramePTS;
  int64_t position = FrameDuration();
  if (reference != DecoderNoTime && reference > 0) position = SaturatedAdd(position, reference);
  // Without flags the library goes to the first key frame at or after the
  // position.
  if (!Seek(0, position) || !Decode(streamIndex)) return false;
  if (reference == DecoderNoTime || FFramePTS == DecoderNoTime || FFramePTS > reference) return true;
  // No key frame after the position: the seek went back to the key frame
  // before it. Forward again to the picture that was shown.
  while (FFramePTS == DecoderNoTime || FFramePTS < reference)
    if (!Decode(streamIndex)) break;
  Fail(llInfo, Format("%s.%s: no key frame after %0.3f seconds", ClassName(), "DecodeNextKeyFrame()",
                      static_cast<double>(reference) / 1000000.0));
  return false;
}

bool TFFDecoder::SeekPreviousKeyFrame(int streamIndex) {
  if (!SelectStream(streamIndex)) return false;
  int64_t reference = 0;
  if (FFramePTS != DecoderNoTime)
    reference = FFramePTS;
  else if (FPreviousPTS != DecoderNoTime)
    reference = FPreviousPTS;
  else if (FormatContext()->duration != AV_NOPTS_VALUE)
    reference = FormatContext()->duration;
  return FindKeyFrameBefore(reference);
}

bool TFFDecoder::FindKeyFrameBefore(int64_t reference) {
  const int streamIndex = FCurrentStream;
  int64_t step = FrameDuration();
  int64_t target = SaturatedSub(reference, step);
  int64_t lastLanding = DecoderNoTime;
  bool decoded = false;
  for (int attempt = 0; attempt < MaxKeyFrameAttempts; ++attempt) {
    // A target before the start finds the first key frame: the last chance.
    const bool beforeStart = target < 0;
    decoded = Seek(sfBackward, target) && Decode(streamIndex);
    if (decoded && FFramePTS != DecoderNoTime && FFramePTS < reference) return true;
    if (beforeStart || (!decoded && FEndOfStream)) break;

    int64_t next = SaturatedSub(target, step);
    if (decoded && FFramePTS != lastLanding && FLandingDTS != DecoderNoTime) {
      // The seek landed on a key frame at or after the reference: the key
      // frame before it is found below the landing packet's decode stamp
      // (the index may hold either stamp; the decode stamp is never the
      // later one).
      const AVStream* st = FormatContext()->streams[streamIndex];
      int64_t dts = FLandingDTS;
      if (st->start_time != AV_NOPTS_VALUE) dts = SaturatedSub(dts, st->start_time);
      const int64_t below = SaturatedSub(
          ff::av_rescale_q_rnd(dts, st->time_base, AV_TIME_BASE_Q,
                               static_cast<AVRounding>(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX)),
          1);
      next = std::min(next, below);
    } else {
      // Nothing learnt from this try: look further back faster.
      step = SaturatedAdd(step, step);
    }
    if (decoded) lastLanding = FFramePTS;
    target = next;
  }
  const std::string reason =
      decoded ? Format("%s.%s: no key frame before %0.3f seconds", ClassName(), "SeekPreviousKeyFrame()",
                   static_cast<double>(reference) / 1000000.0)
          : LastErrorText();
  Fail(llError, PreviousKeyFramePrefix + reason);
  return false;
}

}  // namespace engine
