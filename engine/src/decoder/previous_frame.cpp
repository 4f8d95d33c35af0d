#include "decoder/decoder_internals.h"
#include "engine/decoder.h"
#include "util/format.h"

namespace engine {

bool TFFDecoder::DecodePreviousFrame(int streamIndex) {
  if (!SelectStream(streamIndex)) return false;
  // The pictures decoded since the last seek are held: the one before the
  // current picture is at hand.
  TPictureHistory& history = F->History;
  if (!history.Empty() && history.Cursor() > 0) {
    ShowHeldPicture(history.Cursor() - 1);
    return true;
  }

  int64_t reference = 0;
  if (FFramePTS != DecoderNoTime)
    reference = FFramePTS;
  else if (FPreviousPTS != DecoderNoTime)
    reference = FPreviousPTS;
  // From the key frame before the reference, decode up to the reference
  // itself; the picture before it is then held. The first try drops what
  // nothing refers to well before the reference; should the picture before
  // it be among those (a long gap), the second decodes everything.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!FindKeyFrameBefore(reference)) return false;
    if (attempt == 0) StartRunUp(reference);
    while (FFramePTS == DecoderNoTime || FFramePTS < reference)
      if (!Decode(FCurrentStream)) break;
    // Either the reference was reached (the picture before it is shown) or
    // the stream ended before it (the last picture is the one before it).
    if (FFramePTS != DecoderNoTime && FFramePTS < reference) return true;
    if (!history.Empty() && history.Cursor() > 0) {
      ShowHeldPicture(history.Cursor() - 1);
      return true;
    }
  }
  Fail(llError, Format("%s.%s: the picture before %0.3f seconds could not be decoded", ClassName(),
                       "DecodePreviousFrame()", static_cast<double>(reference) / 1000000.0));
  return false;
}

}  // namespace engine
