#include <algorithm>

#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

namespace {

constexpr const char* PreviousKeyFramePrefix = "Could not seek to the previous key-frame. ";

}  // namespace

bool TFFDecoder::DecodeNextKeyFrame(int streamIndex) {
  if (!SelectStream(streamIndex)) return false;
  const int64_t reference = FFramePTS;
  if (reference == DecoderNoTime) {
    // Nothing shown yet: the first key frame a picture's time in.
    return Seek(0, OnFileTimeLine(FrameDuration())) && Decode(streamIndex);
  }
  const int64_t stamp = StreamStamp(reference);
  const TLanding landing = PositionAt(stamp, TKeyChoice::After);
  if (landing == TLanding::Exact) {
    if (Decode(streamIndex)) return true;
  } else if (landing == TLanding::Failed) {
    Fail(llError, Format("%s.%s: could not seek to position %0.3f seconds", ClassName(), "DecodeNextKeyFrame()",
                         static_cast<double>(reference) / 1000000.0));
    return false;
  }
  // No key frame after the picture shown: back to that picture.
  if (PositionAt(stamp, TKeyChoice::AtOrBefore) == TLanding::Exact) {
    StartRunUp(reference);
    while (FFramePTS == DecoderNoTime || FFramePTS < reference)
      if (!Decode(streamIndex)) break;
  }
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
  // The latest key frame stamped before the reference's own stamp.
  const TLanding landing = PositionAt(SaturatedSub(StreamStamp(reference), 1), TKeyChoice::AtOrBefore);
  std::string reason;
  if (landing == TLanding::Failed) {
    reason = Format("%s.%s: could not seek to position %0.3f seconds", ClassName(), "SeekPreviousKeyFrame()",
                    static_cast<double>(reference) / 1000000.0);
  } else if (landing == TLanding::Inexact) {
    // The stream marks no key frames the search could find: a picture
    // decoded from a guessed position might not be the one asked for.
    reason = Format("%s.%s: no key frame found before %0.3f seconds", ClassName(), "SeekPreviousKeyFrame()",
                    static_cast<double>(reference) / 1000000.0);
  } else if (!Decode(FCurrentStream)) {
    reason = LastErrorText();
  } else if (FFramePTS == DecoderNoTime || FFramePTS >= reference) {
    reason = Format("%s.%s: no key frame before %0.3f seconds", ClassName(), "SeekPreviousKeyFrame()",
                    static_cast<double>(reference) / 1000000.0);
  } else {
    return true;
  }
  Fail(llError, PreviousKeyFramePrefix + reason);
  return false;
}

}  // namespace engine
