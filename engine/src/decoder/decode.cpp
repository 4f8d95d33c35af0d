#include "decoder/decoder_internals.h"
#include "util/time_arithmetic.h"
#include "engine/decoder.h"
#include "engine/error_text.h"
#include "loader/ff_api.h"
#include "options/option_helpers.h"
#include "util/format.h"

namespace engine {

namespace {

bool LogsDebug() { return FFLogger().LogLevel() >= llDebug; }

}  // namespace

bool TFFDecoder::Decode(int streamIndex) {
  if (!SelectStream(streamIndex)) return false;
  // A still picture has one frame: it stays the picture.
  if (PictureReady() && GetFormatName() == "image2") return true;
  // After steps back, forward steps replay the held pictures.
  if (!F->History.AtEnd()) {
    ShowHeldPicture(F->History.Cursor() + 1);
    return true;
  }
  return DecodeFromStream();
}

void TFFDecoder::ShowHeldPicture(size_t index) {
  F->History.MoveTo(index);
  FPreviousPTS = index > 0 ? F->History.At(index - 1).PTS : DecoderNoTime;
  FFramePTS = F->History.At(index).PTS;
}

bool TFFDecoder::DecodeFromStream() {
  if (FEndOfStream && FDraining) {
    Fail(llInfo, Format("%s.%s: stream eof reached.", ClassName(), DecodeOrigin()));
    return false;
  }
  AVCodecContext* codec = OpenVideoCodec();
  if (!codec) return false;
  if (!F->AllocateFrames()) {
    Fail(llError, ErrorText(AVERROR(ENOMEM)));
    return false;
  }
  AVFrame* frame = F->Decoded.get();
  AVPacket* packet = F->Packet.get();
  TVideoFilterGraph& graph = F->FilterGraph;

  for (;;) {
    // A chain may give several pictures for one it was given.
    if (graph.Configured() && PullFilteredPicture()) return true;

    int result = ff::avcodec_receive_frame(codec, frame);
    if (result == 0) {
      // Pictures shown before the key frame a seek landed on refer to what
      // was never decoded.
      if (F->LandingKey != AV_NOPTS_VALUE) {
        const int64_t stamp = frame->best_effort_timestamp;
        if (stamp != AV_NOPTS_VALUE && stamp < F->LandingKey) {
          ff::av_frame_unref(frame);
          continue;
        }
        F->LandingKey = AV_NOPTS_VALUE;
      }
      if (ReceivePicture(frame)) return true;
      continue;
    }
    if (result == AVERROR_EOF) {
      // The codec gave its last picture; the chain may still hold some.
      if (graph.Configured() && !graph.Flushed()) {
        graph.Push(nullptr);
        continue;
      }
      return EndOfInput();
    }
    // Nothing more comes once the codec was told the input ended.
    if (FDraining) return EndOfInput();

    result = ReadPacket(packet);
    if (result == AVERROR(EAGAIN)) {
      Fail(llInfo, Format("%s.%s: no data, please try again.", ClassName(), DecodeOrigin()));
      return false;
    }
    if (result < 0) {
      // The end of the input (or a read error): the codec hands out the
      // pictures it still holds.
      FDraining = true;
      FReadError = result;
      ff::avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (packet->stream_index == FCurrentStream) {
      if (FLandingDTS == DecoderNoTime) FLandingDTS = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
      PrepareRunUp(codec, packet);
      // A packet the codec refuses gives no picture; the next one may.
      ff::avcodec_send_packet(codec, packet);
    }
    ff::av_packet_unref(packet);
  }
}

bool TFFDecoder::EndOfInput() {
  AVIOContext* pb = FormatContext()->pb;
  if (FReadError != AVERROR_EOF && FReadError != AVERROR(EPIPE) && pb && !ff::avio_feof(pb)) {
    Fail(llError, Format("%s.%s: unknown error #%d.", ClassName(), DecodeOrigin(), FReadError));
    return false;
  }
  FEndOfStream = true;
  Fail(llInfo, Format("%s.%s: stream eof reached.", ClassName(), DecodeOrigin()));
  return false;
}

bool TFFDecoder::ReceivePicture(AVFrame* frame) {
  if (FVideoFilter.empty()) {
    F->FilterGraph.Free();
    return StorePicture(frame, false);
  }
  // The chain sees the picture's best time: some containers have no
  // presentation stamps.
  frame->pts = frame->best_effort_timestamp;
  AVStream* st = FormatContext()->streams[FCurrentStream];
  TVideoFilterInput input;
  input.Width = frame->width;
  input.Height = frame->height;
  input.PixelFormat = frame->format;
  input.TimeBase = st->time_base;
  input.SampleAspect = frame->sample_aspect_ratio;
  input.FrameRate = ff::av_guess_frame_rate(FormatContext(), st, nullptr);
  TVideoFilterGraph& graph = F->FilterGraph;
  if (!graph.Matches(FVideoFilter, input)) {
    std::string error;
    bool configureFailed = false;
    if (!graph.Configure(FVideoFilter, input, error, configureFailed)) {
      // A chain that cannot be built is dropped rather than losing every
      // picture to it; this one goes on unfiltered.
      Fail(llError, error);
      FVideoFilter.clear();
      return StorePicture(frame, false);
    }
  }
  const int result = graph.Push(frame);
  ff::av_frame_unref(frame);
  if (result < 0) {
    Fail(llError, "Error while feeding the filtergraph");
    return false;
  }
  return PullFilteredPicture();
}

bool TFFDecoder::PullFilteredPicture() {
  AVFrame* out = F->Filtered.get();
  if (F->FilterGraph.Pull(out) < 0) return false;
  return StorePicture(out, true);
}

bool TFFDecoder::StorePicture(AVFrame* frame, bool filtered) {
  const AVStream* st = FormatContext()->streams[FCurrentStream];
  const AVRational timeBase = filtered ? F->FilterGraph.OutputTimeBase() : st->time_base;
  int64_t stamp = filtered ? frame->pts : frame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) stamp = frame->pts;
  if (stamp == AV_NOPTS_VALUE) stamp = frame->pkt_dts;

  int64_t pts = DecoderNoTime;
  if (stamp != AV_NOPTS_VALUE) {
    const int64_t start = st->start_time;
    if (filtered || start == AV_NOPTS_VALUE) {
      pts = ff::av_rescale_q(stamp, timeBase, AV_TIME_BASE_Q);
      if (start != AV_NOPTS_VALUE) pts = SaturatedSub(pts, ff::av_rescale_q(start, st->time_base, AV_TIME_BASE_Q));
    } else {
      pts = ff::av_rescale_q(SaturatedSub(stamp, start), timeBase, AV_TIME_BASE_Q);
    }
  } else if (FFramePTS != DecoderNoTime && FPreviousPTS != DecoderNoTime) {
    // No stamp at all: one more picture duration as the last two decoded
    // since the seek had (the picture shown before a seek may lie anywhere),
    // else one at the frame rate.
    int64_t step = FrameDuration();
    const TPictureHistory& held = F->History;
    if (held.Count() >= 2) {
      const int64_t last = held.At(held.Count() - 1).PTS;
      const int64_t before = held.At(held.Count() - 2).PTS;
      if (last == FFramePTS && before != DecoderNoTime && before < last) step = SaturatedSub(last, before);
    }
    pts = SaturatedAdd(FFramePTS, step);
  }

  if (LogsDebug()) {
    FFLogger().LogFmt(this, llDebug, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, pict_type=%d(%s)", FCurrentStream,
                      static_cast<long long>(frame->pkt_dts), static_cast<long long>(frame->pts),
                      frame->key_frame ? AV_PKT_FLAG_KEY : 0, static_cast<int>(frame->pict_type),
                      PictureTypeName(frame->pict_type));
    if (pts != DecoderNoTime) FFLogger().LogFmt(this, llDebug, "decode PTS: %0.3f", pts / 1000000.0);
  }

  TFramePtr held(ff::av_frame_alloc());
  if (!held) {
    ff::av_frame_unref(frame);
    return false;
  }
  ff::av_frame_move_ref(held.get(), frame);
  if (FFramePTS != DecoderNoTime) FPreviousPTS = FFramePTS;
  FFramePTS = pts;
  HoldPicture(pts);
  F->History.Append(std::move(held), pts);
  return true;
}

}  // namespace engine
