#include "engine/decoder.h"
#include "engine/exceptions.h"
#include "loader/ff_api.h"

namespace engine {

bool TFFDecoder::SelectStream(int& streamIndex) {
  if (!CheckFileLoaded()) return false;
  if (!OwnsContext()) {
    // The container belongs to someone else: moving in it would pull the
    // ground from under its owner.
    Fail(llError, "file cannot be seeked, handle is readonly.");
    throw Exception(LastErrorText());
  }
  if (streamIndex == -1) streamIndex = FCurrentStream;
  streamIndex = CheckStreamIndex(streamIndex, AVMEDIA_TYPE_VIDEO);
  if (streamIndex < 0) return false;
  if (streamIndex != FCurrentStream) {
    const int64_t previous = FPreviousPTS;
    ForgetPosition();
    FPreviousPTS = previous;
    ChooseFrameRate(streamIndex);
    FCurrentStream = streamIndex;
    FSeekStream = streamIndex;
  }
  return true;
}

void TFFDecoder::ChooseFrameRate(int streamIndex) {
  const AVStream* st = FormatContext()->streams[streamIndex];
  const AVRational average = st->avg_frame_rate;
  const AVRational base = st->r_frame_rate;
  if (average.num != 0 && average.den != 0) {
    FFrameRate = average;
    return;
  }
  // The codec counts in ticks, some codecs several per picture (two fields):
  // a tick rate that is a whole multiple of the container's base rate agrees
  // with it, whatever the number of ticks per picture.
  const AVRational codecTicks = av_inv_q(ff::av_stream_get_codec_timebase(st));
  const bool agrees = codecTicks.den != 0 && codecTicks.den == base.den && base.num != 0 &&
                      codecTicks.num % base.num == 0;
  if (!agrees && codecTicks.den != 0 && codecTicks.num != 0)
    FFLogger().LogFmt(this, llWarning,
                      "Seems stream %d codec frame rate differs from container frame rate: %2.2f (%d/%d) -> %2.2f "
                      "(%d/%d)",
                      streamIndex, av_q2d(codecTicks), codecTicks.num, codecTicks.den,
                      base.den != 0 ? av_q2d(base) : 0.0, base.num, base.den);
  FFrameRate = base;
}

}  // namespace engine
