// Decoding input packets (audio, video, subtitles), the bookkeeping of the
// stream's predicted timestamps, and handing packets of copied streams to
// stream copy.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <new>
#include <utility>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"
#include "util/time_arithmetic.h"
#include "util/timestamp_text.h"

namespace engine {

namespace {

constexpr AVRational MicrosecondBase{1, AV_TIME_BASE};

// Sends the packet (when given) and takes at most one frame back. gotFrame
// tells whether one came out; "no frame yet" is not an error.
int SendAndReceive(AVCodecContext* ctx, AVFrame* frame, bool& gotFrame, const AVPacket* packet) {
  gotFrame = false;
  if (packet) {
    const int sent = ff::avcodec_send_packet(ctx, packet);
    // A decoder that was already drained ignores further drain requests.
    if (sent < 0 && sent != AVERROR_EOF) return sent;
  }
  const int received = ff::avcodec_receive_frame(ctx, frame);
  if (received == AVERROR(EAGAIN)) return 0;
  if (received < 0) return received;
  gotFrame = true;
  return 0;
}

bool EnsureFrames(TInputStream* ist) {
  if (!ist->DecodedFrame) ist->DecodedFrame.reset(ff::av_frame_alloc());
  if (!ist->FilterFrame) ist->FilterFrame.reset(ff::av_frame_alloc());
  return ist->DecodedFrame && ist->FilterFrame;
}

int InputStreamIndex(const TCustomFFmpeg& task, const TInputStream* ist) {
  return task.InputFiles[ist->FileIndex]->IstIndex + ist->St->index;
}

// The output stream takes this input stream's data now: it is its source,
// it is still open, and its file's start time (if any) has been reached.
bool PassesOutputConstraints(const TCustomFFmpeg& task, const TInputStream* ist, int istIndex,
                             const TOutputStream* ost) {
  if (ost->SourceIndex != istIndex || ost->Finished) return false;
  const TOutputFile& of = *task.OutputFiles[ost->FileIndex];
  return of.StartTime == NoTime || ist->Pts >= of.StartTime;
}

// One frame's duration in microseconds from the decoder's frame rate (0
// when unknown); the parser's repeat count covers field-repeated pictures.
int64_t FrameDurationFromRate(const TInputStream* ist) {
  const AVCodecContext* ctx = ist->DecCtx;
  if (ctx->framerate.num == 0 || ctx->framerate.den == 0) return 0;
  const int ticksPerFrame = ctx->ticks_per_frame > 0 ? ctx->ticks_per_frame : 1;
  const AVCodecParserContext* parser = ff::av_stream_get_parser(ist->St);
  const int ticks = parser ? parser->repeat_pict + 1 : ticksPerFrame;
  return int64_t{AV_TIME_BASE} * ctx->framerate.den * ticks / ctx->framerate.num / ticksPerFrame;
}

const char* DecodeKindName(const TInputStream* ist) {
  if (ist == nullptr) return "subtitle";
  switch (ist->DecCtx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: return "audio";
    case AVMEDIA_TYPE_VIDEO: return "video";
    default: return "subtitle";
  }
}

// Hands a decoded subtitle on: to the sub2video canvas, to the queue of a
// graph that is not built yet, and to the subtitle encoders. Takes the
// subtitle's ownership.
void DeliverSubtitle(TCustomFFmpeg& task, TInputStream* ist, AVSubtitle& subtitle) {
  bool owned = true;
  if (ist->Sub2VideoFrame) {
    task.Sub2VideoUpdate(ist, NoTime, &subtitle);
  } else if (!ist->Filters.empty()) {
    try {
      ist->SubQueue.push_back(subtitle);  // the queue owns the rectangles now
    } catch (const std::bad_alloc&) {
      ff::avsubtitle_free(&subtitle);
      task.FatalError("Failed to malloc sub_queue");
    }
    owned = false;
  }

  if (subtitle.num_rects) {
    ++ist->FramesDecoded;
    const int istIndex = InputStreamIndex(task, ist);
    for (auto& ost : task.OutputStreams) {
      if (!ost->EncodingNeeded || ost->Enc == nullptr || ost->Enc->type != AVMEDIA_TYPE_SUBTITLE) continue;
      if (!PassesOutputConstraints(task, ist, istIndex, ost.get())) continue;
      // The encoder works on its own copy of the record; the rectangles are shared.
      AVSubtitle copy = subtitle;
      task.DoSubtitleOut(*task.OutputFiles[ost->FileIndex], ost.get(), &copy);
    }
  }
  if (owned) ff::avsubtitle_free(&subtitle);
}

}  // namespace

void TCustomFFmpeg::NoteDamage(const TInputStream* ist) {
  ++Damage.Packets;
  if (ist->Dts == NoTime) return;
  // The packet's own time: the stream's time less the shift the input got.
  const TInputFile& file = *InputFiles[ist->FileIndex];
  int64_t at = SaturatedSub(ist->Dts, file.TsOffset);
  if (file.Ctx && file.Ctx->start_time != NoTime) at = SaturatedSub(at, file.Ctx->start_time);
  at = std::max<int64_t>(at, 0);
  if (Damage.FirstUs < 0 || at < Damage.FirstUs) Damage.FirstUs = at;
  Damage.LastUs = std::max(Damage.LastUs, at);
}

void TCustomFFmpeg::CheckDecodeResult(TInputStream* ist, bool gotOutput, int result) {
  if (gotOutput || result < 0) ++DecodeErrorStat[result < 0 ? 1 : 0];
  if (result < 0 && ExitOnError) FatalErrorFmt("decode %s error", DecodeKindName(ist));
  // Sound and pictures only: a subtitle that fails to decode loses no time.
  if (result < 0 && ist) NoteDamage(ist);

  if (gotOutput && ist && ist->DecodedFrame) {
    const AVFrame* frame = ist->DecodedFrame.get();
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) {
      const AVFormatContext* ctx = InputFiles[ist->FileIndex]->Ctx;
      const std::string text =
          Format("%s: corrupt decoded frame in stream %d", ctx && ctx->url ? ctx->url : "", ist->St->index);
      if (ExitOnError) FatalError(text);
      FFLogger().Log(this, llWarning, text);
      NoteDamage(ist);
    }
  }
}

int TCustomFFmpeg::DecodeAudio(TInputStream* ist, AVPacket* packet, bool& gotOutput, bool& decodeFailed) {
  if (!EnsureFrames(ist)) return AVERROR(ENOMEM);
  AVCodecContext* ctx = ist->DecCtx;
  AVFrame* frame = ist->DecodedFrame.get();

  int ret = SendAndReceive(ctx, frame, gotOutput, packet);
  if (ret < 0) decodeFailed = true;
  if (ret >= 0 && ctx->sample_rate <= 0) {
    ff::av_log(ctx, AV_LOG_ERROR, "Sample rate %d invalid\n", ctx->sample_rate);
    ret = AVERROR_INVALIDDATA;
  }
  if (ret != AVERROR_EOF) CheckDecodeResult(ist, gotOutput, ret);
  if (!gotOutput || ret < 0) {
    ff::av_frame_unref(frame);
    return ret;
  }

  if (frame->nb_samples <= 0)
    FatalErrorFmt("the decoder \"%s\" return bad result.", ctx->codec ? ctx->codec->name : "?");

  ist->SamplesDecoded += frame->nb_samples;
  ++ist->FramesDecoded;
  const int64_t played = int64_t{AV_TIME_BASE} * frame->nb_samples / ctx->sample_rate;
  if (ist->NextPts != NoTime) ist->NextPts = SaturatedAdd(ist->NextPts, played);
  if (ist->NextDts != NoTime) ist->NextDts = SaturatedAdd(ist->NextDts, played);

  AudioInputHook(ist, frame);

  // The frame's own time, else the packet's, else the stream's prediction;
  // then in samples, carrying the rounding remainder from frame to frame.
  AVRational timeBase = ist->St->time_base;
  if (frame->pts == NoTime) {
    if (packet && packet->pts != NoTime) {
      frame->pts = packet->pts;
    } else {
      frame->pts = ist->Dts;
      timeBase = MicrosecondBase;
    }
  }
  // A gap in the packets' own times (longer than the packet lasts) starts
  // the sample count afresh there: with coarse time bases (milliseconds in
  // ASF and FLV) the carried remainder would otherwise hide the gap.
  if (packet && packet->duration > 0 && packet->pts != NoTime && ist->PrevPacketPts != NoTime &&
      packet->pts > ist->PrevPacketPts &&
      static_cast<uint64_t>(packet->pts) - static_cast<uint64_t>(ist->PrevPacketPts) >
          static_cast<uint64_t>(packet->duration))
    ist->FilterInRescaleDeltaLast = NoTime;
  if (packet) ist->PrevPacketPts = packet->pts;
  if (frame->pts != NoTime) {
    const AVRational sampleBase{1, ctx->sample_rate};
    frame->pts = ff::av_rescale_delta(timeBase, frame->pts, sampleBase, frame->nb_samples,
                                      &ist->FilterInRescaleDeltaLast, sampleBase);
  }
  ist->NbSamples = frame->nb_samples;

  int err = 0;
  if (frame->pts != NoTime) {
    err = FillSoundGap(ist, frame);
    ist->NextSamplePts = SaturatedAdd(ist->NextSamplePts, frame->nb_samples);
  }
  if (err >= 0) err = SendFrameToFilters(ist, frame);
  ff::av_frame_unref(ist->FilterFrame.get());
  ff::av_frame_unref(frame);
  return err < 0 ? err : ret;
}

int TCustomFFmpeg::FillSoundGap(TInputStream* ist, const AVFrame* frame) {
  // Packets that did not decode leave a hole in the sound's time stamps. The
  // encoders take samples one after another, and containers that store
  // sound as a plain run of samples (AVI, MP3, WAV) have no stamps at all:
  // all that follows the hole would play early by its length. Silence as
  // long as the stamps say keeps it in place. The sound sent so far is
  // counted, so holes too short to fill on their own (one lost frame, under
  // 35 ms: no one sees that) add up until they are filled. A stamp far
  // behind the count, or more than an hour ahead, is a new start (a stream
  // that restarts its clock), not a loss.
  if (frame->sample_rate <= 0) return 0;
  if (ist->NextSamplePts == NoTime || ist->NextSampleRate != frame->sample_rate) {
    ist->NextSamplePts = frame->pts;
    ist->NextSampleRate = frame->sample_rate;
    return 0;
  }
  const int64_t gap = frame->pts - ist->NextSamplePts;
  if (gap < -int64_t{frame->sample_rate} || gap > int64_t{3600} * frame->sample_rate) {
    ist->NextSamplePts = frame->pts;
    return 0;
  }
  if (gap <= int64_t{frame->sample_rate} * 35 / 1000) return 0;
  const int channels = frame->ch_layout.nb_channels;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  for (int64_t filled = 0; filled < gap;) {
    // A second at a time: a long hole never needs one huge buffer.
    const int samples = static_cast<int>(std::min<int64_t>(gap - filled, frame->sample_rate));
    TFramePtr silence(ff::av_frame_alloc());
    if (!silence) return AVERROR(ENOMEM);
    silence->format = frame->format;
    silence->sample_rate = frame->sample_rate;
    silence->nb_samples = samples;
    int result = ff::av_channel_layout_copy(&silence->ch_layout, &frame->ch_layout);
    if (result >= 0) result = ff::av_frame_get_buffer(silence.get(), 0);
    if (result < 0) return result;
    ff::av_samples_set_silence(silence->extended_data, 0, samples, channels, format);
    silence->pts = ist->NextSamplePts;
    result = SendFrameToFilters(ist, silence.get());
    ff::av_frame_unref(ist->FilterFrame.get());
    if (result < 0) return result;
    filled += samples;
    ist->NextSamplePts += samples;
  }
  return 0;
}

int TCustomFFmpeg::DecodeVideo(TInputStream* ist, AVPacket* packet, bool& gotOutput, int64_t& durationPts, bool eof,
                               bool& decodeFailed) {
  if (packet && packet->size == 0 && !eof) return 0;
  if (!EnsureFrames(ist)) return AVERROR(ENOMEM);
  AVCodecContext* ctx = ist->DecCtx;
  AVFrame* frame = ist->DecodedFrame.get();
  const AVRational timeBase = ist->St->time_base;

  // The decoder sees the stream's own DTS; while draining these are kept to
  // time frames that come out without one.
  const int64_t dts = ist->Dts == NoTime ? NoTime : ff::av_rescale_q(ist->Dts, MicrosecondBase, timeBase);
  if (eof) ist->DtsBuffer.push_back(dts);
  if (packet) packet->dts = dts;

  int ret = SendAndReceive(ctx, frame, gotOutput, packet);
  if (ret < 0) decodeFailed = true;

  AVCodecParameters* par = ist->St->codecpar;
  if (par->video_delay < ctx->has_b_frames) {
    if (ctx->codec_id == AV_CODEC_ID_H264) {
      par->video_delay = ctx->has_b_frames;
    } else {
      ff::av_log(ctx, AV_LOG_WARNING,
                 "video_delay is larger in decoder than demuxer %d > %d.\n"
                 "Frames may be output out of order; please report this file to the demuxer's maintainers.\n",
                 ctx->has_b_frames, par->video_delay);
    }
  }

  if (ret != AVERROR_EOF) CheckDecodeResult(ist, gotOutput, ret);

  if (gotOutput && ret >= 0 &&
      (frame->width != ctx->width || frame->height != ctx->height || frame->format != ctx->pix_fmt))
    FFLogger().LogFmt(this, llDebug, "Frame parameters mismatch context %d,%d,%d != %d,%d,%d", frame->width,
                      frame->height, frame->format, ctx->width, ctx->height, ctx->pix_fmt);

  if (!gotOutput || ret < 0) {
    ff::av_frame_unref(frame);
    return ret;
  }

  if (ist->TopFieldFirst >= 0) frame->top_field_first = ist->TopFieldFirst;
  ++ist->FramesDecoded;

  int err = 0;
  if (ist->HwaccelRetrieveData && frame->format == ist->HwaccelPixFmt) err = ist->HwaccelRetrieveData(ctx, frame);
  if (err >= 0) {
    ist->HwaccelRetrievedPixFmt = static_cast<AVPixelFormat>(frame->format);

    int64_t bestEffort = frame->best_effort_timestamp;
    durationPts = frame->pkt_duration;
    if (ist->Framerate.num) bestEffort = ist->CfrNextPts++;
    if (eof && bestEffort == NoTime && !ist->DtsBuffer.empty()) {
      bestEffort = ist->DtsBuffer.front();
      ist->DtsBuffer.erase(ist->DtsBuffer.begin());
    }
    if (bestEffort != NoTime) {
      frame->pts = bestEffort;
      const int64_t ts = ff::av_rescale_q(bestEffort, timeBase, MicrosecondBase);
      if (ts != NoTime) ist->NextPts = ist->Pts = ts;
    }

    if (DebugTs)
      FFLogger().LogFmt(this, llInfo,
                        "decoder -> ist_index:%d type:video frame_pts:%s frame_pts_time:%s best_effort_ts:%" PRId64
                        " best_effort_ts_time:%s keyframe:%d frame_type:%d time_base:%d/%d",
                        ist->St->index, TsText(frame->pts).c_str(), TsTimeText(frame->pts, timeBase).c_str(),
                        bestEffort, TsTimeText(bestEffort, timeBase).c_str(), frame->key_frame, frame->pict_type,
                        timeBase.num, timeBase.den);

    PreProcessVideoFrame(ist, frame);
    if (ist->St->sample_aspect_ratio.num) frame->sample_aspect_ratio = ist->St->sample_aspect_ratio;
    err = SendFrameToFilters(ist, frame);
  }

  ff::av_frame_unref(ist->FilterFrame.get());
  ff::av_frame_unref(frame);
  return err < 0 ? err : ret;
}

int TCustomFFmpeg::TranscodeSubtitles(TInputStream* ist, AVPacket* packet, bool& gotOutput, bool& decodeFailed) {
  AVSubtitle subtitle{};
  int got = 0;
  int ret = ff::avcodec_decode_subtitle2(ist->DecCtx, &subtitle, &got, packet);
  gotOutput = got != 0;
  CheckDecodeResult(nullptr, gotOutput, ret);

  const bool draining = packet->size == 0;
  if (ret < 0 || !gotOutput) {
    decodeFailed = true;
    if (gotOutput) ff::avsubtitle_free(&subtitle);
    if (draining) {
      // The subtitle held back for its duration fix has no successor: it
      // goes out as it is rather than being lost.
      if (ist->FixSubDuration && ist->PrevSubGot) {
        AVSubtitle last = ist->PrevSub;
        ist->PrevSub = AVSubtitle{};
        ist->PrevSubGot = false;
        DeliverSubtitle(*this, ist, last);
      }
      Sub2VideoFlush(ist);
    }
    return ret;
  }

  if (ist->FixSubDuration) {
    // Hold each subtitle back until the next one shows when it must end.
    int64_t gap = 1;
    if (ist->PrevSubGot) {
      gap = ff::av_rescale(subtitle.pts - ist->PrevSub.pts, 1000, AV_TIME_BASE);
      if (gap < static_cast<int64_t>(ist->PrevSub.end_display_time)) {
        ff::av_log(ist->DecCtx, AV_LOG_DEBUG, "Subtitle duration reduced from %" PRIu32 " to %" PRId64 "%s\n",
                   ist->PrevSub.end_display_time, gap, gap < 1 ? ", dropping it" : "");
        if (gap >= 1) ist->PrevSub.end_display_time = static_cast<uint32_t>(gap);
      }
    }
    std::swap(subtitle, ist->PrevSub);
    const bool held = ist->PrevSubGot;
    ist->PrevSubGot = true;
    gotOutput = held;  // what goes out now is the one held back
    if (!held) return ret;  // the first one waits for its successor
    if (gap < 1) {
      ff::avsubtitle_free(&subtitle);
      return ret;
    }
  }

  DeliverSubtitle(*this, ist, subtitle);
  return ret;
}

bool TCustomFFmpeg::ProcessInputPacket(TInputStream* ist, const AVPacket* packet, bool noEof) {
  const AVRational timeBase = ist->St->time_base;
  const AVMediaType type = ist->DecCtx->codec_type;

  if (!ist->SawFirstTs) {
    const AVRational rate = ist->St->avg_frame_rate;
    ist->Dts = rate.num ? std::llround(-static_cast<double>(ist->DecCtx->has_b_frames) * AV_TIME_BASE / av_q2d(rate))
                        : 0;
    ist->Pts = 0;
    if (packet && packet->pts != NoTime && !ist->DecodingNeeded) {
      ist->Dts += ff::av_rescale_q(packet->pts, timeBase, MicrosecondBase);
      ist->Pts = ist->Dts;  // a copied stream starts at its first packet's time
    }
    ist->SawFirstTs = true;
  }
  if (ist->NextDts == NoTime) ist->NextDts = ist->Dts;
  if (ist->NextPts == NoTime) ist->NextPts = ist->Pts;

  // The decoders get their own reference (DecodeVideo rewrites the DTS);
  // without a packet, an empty one asks them to drain.
  TPacketPtr own(ff::av_packet_alloc());
  if (!own) FatalError("av_packet_alloc() failed");
  if (packet && ff::av_packet_ref(own.get(), packet) < 0) FatalError("av_packet_ref() failed");
  AVPacket* avpkt = own.get();

  if (packet && packet->dts != NoTime) {
    ist->NextDts = ist->Dts = ff::av_rescale_q(packet->dts, timeBase, MicrosecondBase);
    if (type != AVMEDIA_TYPE_VIDEO || !ist->DecodingNeeded) ist->NextPts = ist->Pts = ist->Dts;
  }

  bool eofReached = false;
  bool repeating = false;
  while (ist->DecodingNeeded) {
    int64_t durationPts = 0;
    int64_t durationDts = 0;
    bool gotOutput = false;
    bool decodeFailed = false;
    int ret = 0;

    ist->Pts = ist->NextPts;
    ist->Dts = ist->NextDts;
    switch (type) {
      case AVMEDIA_TYPE_AUDIO:
        ret = DecodeAudio(ist, repeating ? nullptr : avpkt, gotOutput, decodeFailed);
        break;
      case AVMEDIA_TYPE_VIDEO:
        ret = DecodeVideo(ist, repeating ? nullptr : avpkt, gotOutput, durationPts, packet == nullptr, decodeFailed);
        if (!repeating || !packet || gotOutput) {
          if (packet && packet->duration)
            durationDts = SaturatedRescale(packet->duration, timeBase, MicrosecondBase);
          else
            durationDts = FrameDurationFromRate(ist);
          if (ist->Dts != NoTime && durationDts)
            ist->NextDts = SaturatedAdd(ist->NextDts, durationDts);
          else
            ist->NextDts = NoTime;
        }
        if (gotOutput) {
          if (durationPts > 0)
            ist->NextPts = SaturatedAdd(ist->NextPts, SaturatedRescale(durationPts, timeBase, MicrosecondBase));
          else
            ist->NextPts = SaturatedAdd(ist->NextPts, durationDts);
        }
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (repeating) break;
        ret = TranscodeSubtitles(ist, avpkt, gotOutput, decodeFailed);
        if (!packet && ret >= 0) ret = AVERROR_EOF;
        break;
      default:
        return false;
    }

    if (ret == AVERROR_EOF) {
      eofReached = true;
      break;
    }
    if (ret < 0) {
      if (decodeFailed) {
        const std::string text =
            Format("Error while decoding stream #%d:%d: %s", ist->FileIndex, ist->St->index, ErrorText(ret).c_str());
        if (ExitOnError) FatalError(text);
        FFLogger().Log(this, llError, text);
        break;
      }
      // Filters or hooks failed on a good frame: the run cannot go on.
      FatalErrorFmt("Error while processing the decoded data for stream #%d:%d", ist->FileIndex, ist->St->index);
    }

    if (gotOutput) ist->GotOutput = true;
    // While draining, one frame per call: a frame that changes the filter
    // configuration must not overtake frames still queued in the graph.
    if (!gotOutput || !packet) break;
    repeating = true;
  }

  if (!packet && ist->DecodingNeeded && eofReached && !noEof) {
    if (SendFilterEof(ist) < 0) FatalError("Error marking filters as finished");
  }

  if (!ist->DecodingNeeded && packet) {
    // A copied stream predicts its next DTS from what the packet says.
    ist->Dts = ist->NextDts;
    switch (type) {
      case AVMEDIA_TYPE_AUDIO:
        if (ist->DecCtx->sample_rate > 0 && ist->DecCtx->frame_size > 0)
          ist->NextDts = SaturatedAdd(ist->NextDts,
                                      int64_t{AV_TIME_BASE} * ist->DecCtx->frame_size / ist->DecCtx->sample_rate);
        else
          ist->NextDts = SaturatedAdd(ist->NextDts, SaturatedRescale(packet->duration, timeBase, MicrosecondBase));
        break;
      case AVMEDIA_TYPE_VIDEO:
        if (ist->Framerate.num) {
          // Step to the next frame boundary of the forced rate.
          const AVRational frameBase = av_inv_q(ist->Framerate);
          const int64_t frames = ff::av_rescale_q(ist->NextDts, MicrosecondBase, frameBase);
          ist->NextDts = SaturatedRescale(SaturatedAdd(frames, 1), frameBase, MicrosecondBase);
        } else if (packet->duration) {
          ist->NextDts = SaturatedAdd(ist->NextDts, SaturatedRescale(packet->duration, timeBase, MicrosecondBase));
        } else {
          ist->NextDts = SaturatedAdd(ist->NextDts, FrameDurationFromRate(ist));
        }
        break;
      default:
        break;
    }
    ist->Pts = ist->Dts;
    ist->NextPts = ist->NextDts;
  }

  const int istIndex = InputStreamIndex(*this, ist);
  for (auto& ost : OutputStreams) {
    if (ost->EncodingNeeded || !PassesOutputConstraints(*this, ist, istIndex, ost.get())) continue;
    DoStreamcopy(ist, ost.get(), packet);
  }

  return !eofReached;
}

}  // namespace engine
