// Streams that copy their input's packets without decoding: preparing the
// output stream from the input's parameters, and carrying each packet over
// with its timestamps moved to the output's start.
#include <algorithm>
#include <cstring>

#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"
#include "util/time_arithmetic.h"

namespace engine {

namespace {

// The muxer's tag table may map the input's tag to another codec; then the
// muxer has to choose its own tag.
uint32_t ChooseCodecTag(const AVOutputFormat* format, const AVCodecParameters* reference) {
  // Without a tag table, the muxer takes whatever tag the input had.
  if (format->codec_tag == nullptr) return reference->codec_tag;
  // The input's tag already means this codec in the muxer's table.
  if (ff::av_codec_get_id(format->codec_tag, reference->codec_tag) == reference->codec_id)
    return reference->codec_tag;
  unsigned int tableTag = 0;
  // av_codec_get_tag2 returns 0 when the codec has no entry in the table, so the input tag is
  // kept.
  if (!ff::av_codec_get_tag2(format->codec_tag, reference->codec_id, &tableTag)) return reference->codec_tag;
  // The codec is listed but the input tag maps elsewhere; returning 0 leaves the choice to the
  // muxer.
  return 0;
}

}  // namespace

// Fills the output stream from its input for a copy, and fixes the MuxTimebase that DoStreamcopy
// rescales into. Every failure goes through fail, which stores the text in error and
// LastErrorText, logs it as fatal and returns the code.
int TCustomFFmpeg::InitOutputStreamStreamcopy(TOutputStream* ost, std::string& error) {
  const auto fail = [&](int code, const std::string& text) {
    error = text;
    LastErrorText = text;
    FFLogger().Log(this, llFatal, text);
    return code;
  };

  TInputStream* ist = GetInputStream(*ost);
  if (ist == nullptr) {
    // A file attached with -attach: its parameters were set when it was added.
    ost->MuxTimebase = ost->St->time_base;
    return 0;
  }
  TOutputFile& of = *OutputFiles[ost->FileIndex];
  AVStream* st = ost->St;
  AVCodecParameters* parDst = st->codecpar;
  AVCodecParameters* parSrc = ost->RefParams;
  // Set by -tag, which wins over anything taken from the input.
  uint32_t codecTag = parDst->codec_tag;

  // The input parameters go through EncCtx so that the stream's encoder options can change them;
  // reading them back into RefParams gives the parameters the copy actually uses.
  int result = ff::avcodec_parameters_to_context(ost->EncCtx, ist->St->codecpar);
  if (result >= 0) result = ff::av_opt_set_dict(ost->EncCtx, ost->EncoderOpts.Address());
  if (result < 0) return fail(result, "Error setting up codec context options.");

  result = ff::avcodec_parameters_from_context(parSrc, ost->EncCtx);
  if (result < 0) return fail(result, "Error getting reference codec parameters.");

  // A tag of 0 means none was forced, so one is derived from the muxer's table.
  if (codecTag == 0) codecTag = ChooseCodecTag(of.Ctx->oformat, parSrc);

  result = ff::avcodec_parameters_copy(parDst, parSrc);
  if (result < 0) return fail(result, "avcodec_parameters_copy() failed");
  // The tag is restored after the copy, which overwrote it with the input's tag.
  parDst->codec_tag = codecTag;

  // A frame rate set for the output wins; otherwise the input's is used.
  if (ost->FrameRate.num == 0) ost->FrameRate = ist->Framerate;
  st->avg_frame_rate = ost->FrameRate;

  result = ff::avformat_transfer_internal_stream_timing_info(of.Ctx->oformat, st, ist->St,
                                                            static_cast<AVTimebaseSource>(CopyTb));
  if (result < 0) return fail(result, "avformat_transfer_internal_stream_timing_info() failed");

  // This is the fallback when the timing transfer left no usable time base; adding 0/1 returns the
  // codec time base in reduced form.
  if (st->time_base.num <= 0 || st->time_base.den <= 0)
    st->time_base = ff::av_add_q(ff::av_stream_get_codec_timebase(st), AVRational{0, 1});
  // Example: an input duration of 900000 in 1/90000 becomes 10000 in an output time base of
  // 1/1000.
  if (st->duration <= 0 && ist->St->duration > 0)
    st->duration = ff::av_rescale_q(ist->St->duration, ist->St->time_base, st->time_base);

  st->disposition = ist->St->disposition;

  // Each side data entry of the input is duplicated into a new buffer of the same type and size;
  // one failed allocation fails the whole setup.
  for (int i = 0; i < ist->St->nb_side_data; ++i) {
    const AVPacketSideData& source = ist->St->side_data[i];
    uint8_t* data = ff::av_stream_new_side_data(st, source.type, source.size);
    if (data == nullptr) return fail(AVERROR(ENOMEM), "av_stream_new_side_data() failed");
    std::memcpy(data, source.data, source.size);
  }

  if (ost->RotateOverridden) {
    // Replaces a display matrix copied from the input.
    uint8_t* matrix = ff::av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9);
    if (matrix == nullptr) return fail(AVERROR(ENOMEM), "av_stream_new_side_data() failed");
    ff::av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), -ost->RotateOverrideValue);
  }

  switch (parDst->codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
      // The hooks and the preview see decoded pictures, which a copy never has.
      if (VideoInputHook || VideoOutputHook)
        return fail(AVERROR(EINVAL), "-vcodec/-c:video copy and VideoHook are incompatible (frames are not decoded)");
      if (FrameInputHook || FrameOutputHook)
        return fail(AVERROR(EINVAL), "-vcodec/-c:video copy and FrameHook are incompatible (frames are not decoded)");
      if (PreviewFlags() != 0)
        return fail(AVERROR(EINVAL), "-vcodec/-c:video copy and Preview are incompatible (frames are not decoded)");
      AVRational sar;
      if (ost->FrameAspectRatio.num != 0) {
        // The value set by the user is a display aspect ratio, turned here into a sample aspect
        // ratio: 16/9 at 1440x1080 gives 16*1080/(9*1440) = 4/3.
        sar = ff::av_mul_q(ost->FrameAspectRatio, AVRational{parDst->height, parDst->width});
        FFLogger().Log(this, llWarning, "Overriding aspect ratio with stream copy may produce invalid files");
      } else if (ist->St->sample_aspect_ratio.num != 0) {
        // Without a user setting, the stream's own sample aspect ratio comes next, and the codec
        // parameters' last.
        sar = ist->St->sample_aspect_ratio;
      } else {
        sar = parSrc->sample_aspect_ratio;
      }
      st->sample_aspect_ratio = parDst->sample_aspect_ratio = sar;
      st->avg_frame_rate = ist->St->avg_frame_rate;
      st->r_frame_rate = ist->St->r_frame_rate;
      break;
    }
    case AVMEDIA_TYPE_AUDIO:
      // Any volume other than 256 needs decoded samples.
      if (AudioVolume != 256)
        return fail(AVERROR(EINVAL), "-acodec/-c:audio copy and -vol are incompatible (frames are not decoded)");
      if (AudioInputHookReceiver || AudioOutputHookReceiver)
        return fail(AVERROR(EINVAL), "-acodec/-c:audio copy and AudioHook are incompatible (frames are not decoded)");
      // Block aligns that MP3 and AC-3 muxers would take as fixed frame sizes.
      if (parDst->codec_id == AV_CODEC_ID_MP3 &&
          (parDst->block_align == 1 || parDst->block_align == 576 || parDst->block_align == 1152))
        parDst->block_align = 0;
      if (parDst->codec_id == AV_CODEC_ID_AC3) parDst->block_align = 0;
      break;
    default:
      break;
  }

  // Packets keep the input's time base on the way to the muxer; CheckInitOutputFile switches it to
  // the stream's own once the header is written, if nothing is queued.
  ost->MuxTimebase = ist->St->time_base;
  return 0;
}

// Passes one input packet to the output without decoding. A null packet is sent on to OutputPacket
// with the end flag set. Packets are dropped before the first key frame and before the output's
// start, and the output stream is closed once the input passes either recording time limit.
// Otherwise, timestamps are rescaled to MuxTimebase and moved back by the output start.
void TCustomFFmpeg::DoStreamcopy(TInputStream* ist, TOutputStream* ost, const AVPacket* packet) {
  TOutputFile& of = *OutputFiles[ost->FileIndex];
  TInputFile& inputFile = *InputFiles[ist->FileIndex];
  const int64_t start = of.StartTime == NoTime ? 0 : of.StartTime;
  // The output start in MuxTimebase, subtracted from both pts and dts below.
  const int64_t ostStart = ff::av_rescale_q(start, AV_TIME_BASE_Q, ost->MuxTimebase);

  if (packet == nullptr) {
    OutputPacket(of, nullptr, ost, true);
    return;
  }

  // A copy that starts on a non-key packet could not be decoded until the
  // next key frame.
  if (ost->FrameNumber == 0 && !(packet->flags & AV_PKT_FLAG_KEY) && !ost->CopyInitialNonkeyframes) return;

  // This applies only while nothing has been written: packets before the start are skipped unless
  // copying from before the start was asked for. With copied timestamps, the start is at least the
  // input's start time plus its offset; for example, start 0 and an input beginning at 2 s give
  // 2,000,000 µs.
  if (ost->FrameNumber == 0 && ost->CopyPriorStart == 0) {
    int64_t compStart = start;
    if (CopyTs && inputFile.Ctx->start_time != NoTime)
      compStart = std::max(start, SaturatedAdd(inputFile.Ctx->start_time, inputFile.TsOffset));
    // A packet without a pts is judged by the stream's current pts, which is in microseconds.
    const bool before = packet->pts == NoTime
                            ? ist->Pts < compStart
                            : packet->pts < SaturatedRescale(compStart, AV_TIME_BASE_Q, ist->St->time_base);
    if (before) return;
  }

  // Limits are in microseconds from the output start: a 10 s recording time with a 5 s start
  // closes the stream once ist->Pts reaches 15 s.
  if (of.RecordingTime != MaxInt64 && ist->Pts >= SaturatedAdd(of.RecordingTime, start)) {
    CloseOutputStream(ost);
    return;
  }
  if (inputFile.RecordingTime != MaxInt64) {
    // An input without a start time starts at 0.
    int64_t inputStart = inputFile.Ctx->start_time == NoTime ? 0 : inputFile.Ctx->start_time;
    // With copied timestamps, the input's requested start is added as well.
    if (inputFile.StartTime != NoTime && CopyTs) inputStart = SaturatedAdd(inputStart, inputFile.StartTime);
    if (ist->Pts >= SaturatedAdd(inputFile.RecordingTime, inputStart)) {
      CloseOutputStream(ost);
      return;
    }
  }

  // SyncOpts counts the video packets copied.
  if (ost->St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ost->SyncOpts++;

  TPacketPtr out(ff::av_packet_alloc());
  if (!out || ff::av_packet_ref(out.get(), packet) < 0) FatalError("av_packet_ref() failed");

  const AVRational inputTimebase = ist->St->time_base;
  if (packet->pts != NoTime)
    out->pts = SaturatedSub(SaturatedRescale(packet->pts, inputTimebase, ost->MuxTimebase), ostStart);

  const AVCodecContext* dec = ist->DecCtx;
  // With no dts on the packet, the stream's running dts, kept in microseconds, stands in.
  if (packet->dts == NoTime) {
    out->dts = SaturatedRescale(ist->Dts, AV_TIME_BASE_Q, ost->MuxTimebase);
  } else if (ost->St->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && dec != nullptr && dec->sample_rate > 0) {
    // Sample-exact timing: rounding each packet on its own would drift.
    int duration = ff::av_get_audio_frame_duration(const_cast<AVCodecContext*>(dec), packet->size);
    // When no duration can be derived from the packet size, the decoder's frame_size is used.
    if (duration == 0) duration = dec->frame_size;
    // av_rescale_delta keeps the leftover in FilterInRescaleDeltaLast from one packet to the next.
    out->dts = ff::av_rescale_delta(inputTimebase, packet->dts, AVRational{1, dec->sample_rate}, duration,
                                    &ist->FilterInRescaleDeltaLast, ost->MuxTimebase);
    // Audio pts is set from dts here; both have the start taken off, so they end up equal.
    out->pts = SaturatedSub(out->dts, ostStart);
  } else {
    out->dts = SaturatedRescale(packet->dts, inputTimebase, ost->MuxTimebase);
  }
  out->dts = SaturatedSub(out->dts, ostStart);
  // Duration is only rescaled: it is a length, so the start does not apply.
  out->duration = SaturatedRescale(packet->duration, inputTimebase, ost->MuxTimebase);

  OutputPacket(of, out.get(), ost, false);
}

}  // namespace engine
