#include <limits>

#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "engine/exceptions.h"
#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

bool TFFDecoder::Seek(TSeekFlags flags, int64_t position) {
  if (!CheckFileLoaded()) return false;
  if (GetFormatName() == "image2") {
    Fail(llInfo, "\"image2\" format cannot to be seeked.");
    return false;
  }
  if (!OwnsContext()) {
    Fail(llError, "file cannot be seeked, handle is readonly.");
    throw Exception(LastErrorText());
  }
  AVFormatContext* ctx = FormatContext();
  const bool frameNumber = (flags & sfFrame) != 0;
  if (flags & sfFrame) {
    // The libraries take a frame number from very few demuxers and read it
    // as a time everywhere else: the number becomes that picture's time here.
    flags &= ~TSeekFlags{sfFrame};
    if (!(flags & sfByte) && !FrameNumberToTime(position)) {
      Fail(llError, Format("%s.%s: could not seek to frame %lld, the frame rate is not known", ClassName(), "Seek()",
                           static_cast<long long>(position)));
      return false;
    }
  }
  const int64_t requested = position;
  // The caller's time line may start before the stream's (sfFrame counts
  // pictures, which start with the stream). A seek in the container's time
  // (no stream chosen yet) needs this only for the stream shown, below.
  const AVStream* seekStream = (flags & sfByte) ? nullptr : Stream(FSeekStream);
  const bool onStreamTime = seekStream && !(seekStream->disposition & AV_DISPOSITION_ATTACHED_PIC);
  if (onStreamTime && !frameNumber) position = SaturatedSub(position, StreamStartInFile(FSeekStream));
  // Half a picture before the start, so that a first picture stamped a
  // little after 0 is still found (a time rule: byte positions stay).
  if (position == 0 && !(flags & sfByte) && FFrameRate.den != 0 && IsVideoStream(FSeekStream))
    position = -(FrameDuration() / 2);

  int streamIndex = -1;
  int64_t timestamp = position;
  if (!(flags & sfByte)) {
    const AVStream* st = Stream(FSeekStream);
    // A cover picture has no time line of its own: the container's is used.
    if (st && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) st = nullptr;
    if (st) {
      streamIndex = FSeekStream;
      timestamp = ff::av_rescale_q(position, AV_TIME_BASE_Q, st->time_base);
      if (st->start_time != AV_NOPTS_VALUE) timestamp = SaturatedAdd(timestamp, st->start_time);
    } else if (ctx->start_time != AV_NOPTS_VALUE) {
      timestamp = SaturatedAdd(position, ctx->start_time);
    }
  }

  FLastSeekTimestamp = timestamp;

  const bool timeSeek = !(flags & (sfByte | sfAny | sfFrame));
  // Before anything was decoded: the landing is checked in the stream the
  // next Decode shows.
  if (timeSeek && FCurrentStream < 0 && FirstVideoStream() >= 0) {
    int index = -1;
    SelectStream(index);
  }
  const AVStream* shownStream = Stream(FCurrentStream);
  // A time in the stream shown is reached through the packets themselves:
  // the library's landing is only where the search starts.
  const bool keyed = timeSeek && shownStream && !(shownStream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
                     (streamIndex == FCurrentStream || streamIndex < 0);
  // The position on the shown stream's own time line.
  const int64_t shownPosition =
      onStreamTime || frameNumber ? position : SaturatedSub(position, StreamStartInFile(FCurrentStream));
  const int64_t landingStamp = keyed && streamIndex != FCurrentStream ? StreamStamp(shownPosition) : timestamp;

  ForgetPosition();
  MarkOpStart();

  const bool debug = FFLogger().LogLevel() >= llDebug && ctx->pb;
  if (debug)
    FFLogger().LogFmt(this, llDebug, "%s.%s: current position %lld bytes", ClassName(), "Seek()",
                      static_cast<long long>(IoPosition()));
  int seekFlags = static_cast<int>(flags & (sfBackward | sfByte | sfAny));
  if (keyed) seekFlags |= AVSEEK_FLAG_BACKWARD;
  int result = DoSeek(streamIndex, timestamp, seekFlags);
  if (result < 0) result = DoSeek(streamIndex, timestamp, seekFlags ^ AVSEEK_FLAG_BACKWARD);
  if (debug)
    FFLogger().LogFmt(this, llDebug, "%s.%s: seek to position %lld bytes", ClassName(), "Seek()",
                      static_cast<long long>(IoPosition()));
  if (result >= 0 && keyed) {
    // Backward: the latest key frame at or before the time. Forward: the
    // first one at or after it, else (none left) the one before it, as the
    // library does.
    TLanding landing = TLanding::Failed;
    if (!(flags & sfBackward)) {
      landing = LandOnKeyFrame(SaturatedSub(landingStamp, 1), TKeyChoice::After);
      if (landing == TLanding::Inexact) landing = PositionAt(landingStamp, TKeyChoice::AtOrBefore);
    } else {
      landing = LandOnKeyFrame(landingStamp, TKeyChoice::AtOrBefore);
    }
    if (landing == TLanding::Exact) {
      if (flags & sfBackward) StartRunUp(shownPosition);
      return true;
    }
    // Whatever was read ahead is dropped; decoding starts where the
    // library lands, but the caller is told it may not be exact.
    ForgetPosition();
    if (landing == TLanding::Inexact && DoSeek(streamIndex, timestamp, seekFlags) >= 0) {
      Fail(llWarning, Format("%s.%s: no key frame found at or before %0.3f seconds; positioned where the "
                             "library landed",
                             ClassName(), "Seek()", static_cast<double>(requested) / 1000000.0));
      return false;
    }
    result = -1;
  }
  if (result < 0) {
    if (flags & sfByte)
      Fail(llError, Format("%s.%s: could not seek to position %lld bytes", ClassName(), "Seek()",
                           static_cast<long long>(requested)));
    else
      Fail(llError, Format("%s.%s: could not seek to position %0.3f seconds", ClassName(), "Seek()",
                           static_cast<double>(requested) / 1000000.0));
    return false;
  }
  return true;
}

bool TFFDecoder::FrameNumberToTime(int64_t& position) const {
  AVRational rate = FFrameRate;
  if (rate.num <= 0 || rate.den <= 0) {
    // No picture decoded yet: the rate of the stream the seek will use.
    const int index = IsVideoStream(FSeekStream) ? FSeekStream : FirstVideoStream();
    const AVStream* st = Stream(index);
    if (st) rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
  }
  if (rate.num <= 0 || rate.den <= 0) return false;
  // Frame numbers past the 64-bit microsecond range stop at its ends.
  const int64_t time = ff::av_rescale_q_rnd(position, av_inv_q(rate), AV_TIME_BASE_Q,
                                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  if (time == AV_NOPTS_VALUE)
    position = position < 0 ? std::numeric_limits<int64_t>::min() + 1 : std::numeric_limits<int64_t>::max();
  else
    position = time;
  return true;
}

TFFDecoder::TLanding TFFDecoder::PositionAt(int64_t stamp, TKeyChoice choice) {
  // A still picture stays the picture.
  if (GetFormatName() == "image2") {
    Fail(llInfo, "\"image2\" format cannot to be seeked.");
    return TLanding::Failed;
  }
  ForgetPosition();
  MarkOpStart();
  if (DoSeek(FCurrentStream, stamp, AVSEEK_FLAG_BACKWARD) < 0 && DoSeek(FCurrentStream, stamp, 0) < 0)
    return TLanding::Failed;
  return LandOnKeyFrame(stamp, choice);
}

int64_t TFFDecoder::StreamStartInFile(int streamIndex) const {
  if (!FTimesFromFileStart) return 0;
  const AVFormatContext* ctx = FormatContext();
  const AVStream* st = Stream(streamIndex);
  if (!ctx || !st || ctx->start_time == AV_NOPTS_VALUE) return 0;
  // A stream whose start the library did not find (its first packet came
  // after the probing) has its stamps as they are.
  const int64_t streamStart =
      st->start_time != AV_NOPTS_VALUE ? ff::av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q) : 0;
  return SaturatedSub(streamStart, ctx->start_time);
}

int64_t TFFDecoder::OnFileTimeLine(int64_t streamTime) const {
  if (streamTime == DecoderNoTime) return streamTime;
  return SaturatedAdd(streamTime, StreamStartInFile(FCurrentStream));
}

int TFFDecoder::DoSeek(int streamIndex, int64_t timestamp, int flags) {
  AVFormatContext* ctx = FormatContext();
  if (ctx->iformat && ctx->iformat->read_seek2)
    return ff::avformat_seek_file(ctx, streamIndex, INT64_MIN, timestamp, INT64_MAX, flags);
  return ff::av_seek_frame(ctx, streamIndex, timestamp, flags);
}

}  // namespace engine
