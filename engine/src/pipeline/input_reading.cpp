// Reading input packets: rate emulation, rewinding looped inputs, end of
// file and read errors, and the timestamp corrections every packet gets
// before it is decoded or copied.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"
#include "util/time_arithmetic.h"
#include "util/timestamp_text.h"

namespace engine {

namespace {

// File-level timestamps such as TsOffset, LastTs and the streams' NextDts are kept in this
// microsecond base.
constexpr AVRational MicrosecondBase{1, AV_TIME_BASE};
// Rounds to the nearest value with halves away from zero; AV_ROUND_PASS_MINMAX returns INT64_MIN
// and INT64_MAX unchanged instead of rescaling them.
constexpr int NearRounding = AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX;

const char* MediaTypeName(AVMediaType type) {
  const char* name = ff::av_get_media_type_string(type);
  return name ? name : "unknown";
}

// The limit is computed in doubles so threshold times AV_TIME_BASE cannot overflow; with 10 s the
// limit is 10,000,000, so a delta of 12,000,000 is outside and exactly ±10,000,000 is not.
bool OutsideThreshold(int64_t delta, float thresholdSeconds) {
  const double limit = static_cast<double>(thresholdSeconds) * AV_TIME_BASE;
  return static_cast<double>(delta) < -limit || static_cast<double>(delta) > limit;
}

// Moves a packet's set timestamps by amount (stream time base).
void ShiftTimestamps(AVPacket* pkt, int64_t amount) {
  // Only timestamps that are set move, and the sums saturate instead of wrapping.
  if (pkt->dts != NoTime) pkt->dts = SaturatedAdd(pkt->dts, amount);
  if (pkt->pts != NoTime) pkt->pts = SaturatedAdd(pkt->pts, amount);
}

// A timestamp times the -ts_scale factor, kept inside the range.
int64_t ScaledTimestamp(int64_t ts, double scale) {
  const double scaled = static_cast<double>(ts) * scale;
  // 9.2e18 lies just under 2^63, where llround would leave the int64 range, so NaN and values that
  // large are left to RoundedTime.
  if (std::isnan(scaled) || std::fabs(scaled) >= 9.2e18) return RoundedTime(scaled);
  return std::llround(scaled);
}

}  // namespace

// With rate emulation this returns EAGAIN while any stream's Dts is ahead of the real time elapsed
// since its Start, less paused time. For example, a Dts of 2,000,000 after 1.5 s of play waits;
// otherwise the next packet is read.
int TCustomFFmpeg::GetInputPacket(TInputFile& file, AVPacket* packet) {
  if (file.RateEmu) {
    // Never read ahead of the wall clock; time spent paused is not played.
    for (int i = 0; i < file.NbStreams; ++i) {
      const TInputStream* ist = InputStreams[file.IstIndex + i].get();
      const int64_t pts = ist->Dts;
      const int64_t elapsed = ff::av_gettime_relative() - ist->Start - PausedTime.load();
      if (pts > elapsed) return AVERROR(EAGAIN);
    }
  }
  return ff::av_read_frame(file.Ctx, packet);
}

int TCustomFFmpeg::SeekToStart(TInputFile& file) {
  AVFormatContext* is = file.Ctx;
  // Without a known start the beginning of the file is 0.
  const int64_t start = is->start_time == NoTime ? 0 : is->start_time;
  // Stream -1 puts the target in AV_TIME_BASE units; any position at or before start is accepted.
  const int ret = ff::avformat_seek_file(is, -1, std::numeric_limits<int64_t>::min(), start, start, 0);
  if (ret < 0) return ret;

  // If any audio stream has decoded samples, only audio streams set the pass length.
  bool audioWithSamples = false;
  for (int i = 0; i < file.NbStreams; ++i) {
    const TInputStream* ist = InputStreams[file.IstIndex + i].get();
    if (ist->DecCtx->codec_type == AVMEDIA_TYPE_AUDIO && ist->NbSamples) audioWithSamples = true;
  }

  for (int i = 0; i < file.NbStreams; ++i) {
    TInputStream* ist = InputStreams[file.IstIndex + i].get();
    const AVRational timeBase = ist->St->time_base;
    int64_t duration;
    if (audioWithSamples) {
      // The pass ends where the last decoded audio frame ends.
      if (ist->DecCtx->codec_type != AVMEDIA_TYPE_AUDIO || !ist->NbSamples) continue;
      // For example, 1024 samples at 48000 Hz in a 1/90000 base give 1920.
      duration = ff::av_rescale_q(ist->NbSamples, AVRational{1, ist->DecCtx->sample_rate}, timeBase);
    } else if (ist->Framerate.num) {
      // One frame at the given rate, e.g. 25/1 in a 1/90000 base gives 3600.
      duration = ff::av_rescale_q(1, av_inv_q(ist->Framerate), timeBase);
    } else if (ist->St->avg_frame_rate.num) {
      duration = ff::av_rescale_q(1, av_inv_q(ist->St->avg_frame_rate), timeBase);
    } else {
      duration = 1;
    }
    if (!file.Duration) file.DurationTimeBase = timeBase;

    if (ist->MaxPts > ist->MinPts) {
      // Unsigned subtraction keeps a very negative MinPts from overflowing; a span that would
      // overflow duration is not added.
      const uint64_t span = static_cast<uint64_t>(ist->MaxPts) - static_cast<uint64_t>(ist->MinPts);
      if (span < static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - duration))
        duration += static_cast<int64_t>(span);
    }

    // The longest stream's end wins, compared across time bases; ProcessInput shifts later passes
    // by this value.
    if (!file.Duration || ff::av_compare_ts(duration, timeBase, file.Duration, file.DurationTimeBase) > 0) {
      file.Duration = duration;
      file.DurationTimeBase = timeBase;
    }
  }

  // A negative Loop is never decremented, so it stays nonzero and the file rewinds on every end.
  if (file.Loop > 0) --file.Loop;
  return ret;
}

// Reads one packet and either rewinds, finishes the file, or corrects its timestamps and hands it
// on. It returns 0 when a packet was handled or decoders are still draining, and EAGAIN when
// nothing can be read now or the file has ended.
int TCustomFFmpeg::ProcessInput(int fileIndex) {
  TInputFile& ifile = *InputFiles[fileIndex];
  AVFormatContext* is = ifile.Ctx;
  TPacketPtr packet(ff::av_packet_alloc());
  if (!packet) return AVERROR(ENOMEM);
  AVPacket* pkt = packet.get();

  LastReadTime = ff::av_gettime_relative();
  int ret = GetInputPacket(ifile, pkt);
  if (ret == AVERROR(EAGAIN)) {
    // Eagain is cleared for every file once any file yields a packet.
    ifile.Eagain = 1;
    return ret;
  }

  // Any read error, not only end of file, starts a new pass while Loop is nonzero.
  if (ret < 0 && ifile.Loop) {
    // Another pass: drain the decoders (one frame per call, so filters keep
    // up), but keep their filter inputs open.
    for (int i = 0; i < ifile.NbStreams; ++i) {
      TInputStream* ist = InputStreams[ifile.IstIndex + i].get();
      if (!ist->DecodingNeeded) continue;
      // A nonzero result returns before the seek, so the rewind waits for a call on which every
      // decoding stream's drain returns 0.
      if (ProcessInputPacket(ist, nullptr, true)) return 0;
      // Flushing after the drain lets the decoder accept the new pass's packets.
      ff::avcodec_flush_buffers(ist->DecCtx);
      ist->DtsBuffer.clear();  // those times belong to the pass that ended
    }
    // SeekToStart also updates Duration, which sets the shift applied to the next pass.
    ret = SeekToStart(ifile);
    if (ret < 0) {
      // ret stays negative, so the code below ends the file.
      FFLogger().Log(this, llWarning, "Seek to start failed.");
    } else {
      LastReadTime = ff::av_gettime_relative();
      ret = GetInputPacket(ifile, pkt);
    }
    if (ret == AVERROR(EAGAIN)) {
      ifile.Eagain = 1;
      return ret;
    }
  }

  if (ret < 0) {
    // End of file is not reported; other errors are fatal with ExitOnError, else logged and
    // treated as the end.
    if (ret != AVERROR_EOF) {
      const std::string text = ErrorText(is->url ? is->url : "", ret);
      if (ExitOnError) FatalError(text);
      FFLogger().Log(this, llError, text);
    }
    for (int i = 0; i < ifile.NbStreams; ++i) {
      const int istIndex = ifile.IstIndex + i;
      TInputStream* ist = InputStreams[istIndex].get();
      // Returning 0 while a decoder still yields output keeps the file open; EofReached is set
      // only once all drains are done.
      if (ist->DecodingNeeded && ProcessInputPacket(ist, nullptr, false)) return 0;
      // Outputs fed by this stream that are stream-copied or encode subtitles are finished here.
      for (auto& ost : OutputStreams)
        if (ost->SourceIndex == istIndex &&
            (ost->StreamCopy || (ost->Enc && ost->Enc->type == AVMEDIA_TYPE_SUBTITLE)))
          FinishOutputStream(ost.get());
    }
    ifile.EofReached = 1;
    // The caller learns of the end through EofReached; the return value is EAGAIN either way.
    return AVERROR(EAGAIN);
  }

  // A packet arrived, so files and outputs marked as waiting are tried again.
  for (auto& file : InputFiles) file->Eagain = 0;
  for (auto& ost : OutputStreams) ost->Unavailable = false;

  if (DoPacketDump)
    ff::av_pkt_dump_log2(nullptr, AV_LOG_INFO, pkt, DoHexDump, is->streams[pkt->stream_index]);

  // A stream that appeared after the file was opened has no record.
  if (pkt->stream_index >= ifile.NbStreams) {
    // Warns once per new highest index: packets on stream 5 warn once, a later 7 warns again, a 6
    // after that does not.
    if (pkt->stream_index >= ifile.NbStreamsWarn) {
      const AVStream* st = is->streams[pkt->stream_index];
      ff::av_log(nullptr, AV_LOG_WARNING, "New %s stream %d:%d at pos:%" PRId64 " and DTS:%ss\n",
                 MediaTypeName(st->codecpar->codec_type), fileIndex, pkt->stream_index, pkt->pos,
                 TsTimeText(pkt->dts, st->time_base).c_str());
      ifile.NbStreamsWarn = pkt->stream_index + 1;
    }
    // The packet is dropped; TPacketPtr frees it.
    return 0;
  }

  TInputStream* ist = InputStreams[ifile.IstIndex + pkt->stream_index].get();
  AVStream* st = ist->St;
  const AVRational timeBase = st->time_base;
  const AVMediaType type = ist->DecCtx->codec_type;
  const bool discontinuous = (is->iformat->flags & AVFMT_TS_DISCONT) != 0;

  // Size and count include packets of discarded streams.
  ist->DataSize += pkt->size;
  ++ist->NbPackets;
  if (ist->Discard) return 0;

  // A corrupt packet is still processed after the warning unless ExitOnError stops the run.
  if (pkt->flags & AV_PKT_FLAG_CORRUPT) {
    const std::string text =
        Format("%s: corrupt input packet in stream %d", is->url ? is->url : "", pkt->stream_index);
    if (ExitOnError) FatalError(text);
    FFLogger().Log(this, llWarning, text);
  }

  if (DebugTs)
    FFLogger().LogFmt(this, llInfo,
                      "demuxer -> ist_index:%d type:%s next_dts:%s next_dts_time:%s next_pts:%s next_pts_time:%s "
                      "pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s off:%s off_time:%s",
                      ifile.IstIndex + pkt->stream_index, MediaTypeName(type), TsText(ist->NextDts).c_str(),
                      TsTimeText(ist->NextDts, MicrosecondBase).c_str(), TsText(ist->NextPts).c_str(),
                      TsTimeText(ist->NextPts, MicrosecondBase).c_str(), TsText(pkt->pts).c_str(),
                      TsTimeText(pkt->pts, timeBase).c_str(), TsText(pkt->dts).c_str(),
                      TsTimeText(pkt->dts, timeBase).c_str(), TsText(ifile.TsOffset).c_str(),
                      TsTimeText(ifile.TsOffset, MicrosecondBase).c_str());

  // Timestamps that wrapped before the first packet of the stream.
  if (!ist->WrapCorrectionDone && is->start_time != NoTime && st->pts_wrap_bits < 64) {
    // Before this stream's first prediction, while the offset is still the initial -start_time,
    // the earliest start among non-discarded streams replaces a container start that is earlier
    // than all of them.
    if (ist->NextDts == NoTime && ifile.TsOffset == -is->start_time && discontinuous) {
      int64_t newStart = std::numeric_limits<int64_t>::max();
      for (unsigned i = 0; i < is->nb_streams; ++i) {
        const AVStream* other = is->streams[i];
        if (other->discard == AVDISCARD_ALL || other->start_time == NoTime) continue;
        newStart = std::min(newStart, ff::av_rescale_q(other->start_time, other->time_base, MicrosecondBase));
      }
      if (newStart > is->start_time) {
        ff::av_log(is, AV_LOG_VERBOSE, "Correcting start time by %" PRId64 "\n", newStart - is->start_time);
        ifile.TsOffset = -newStart;
      }
    }
    const int bits = st->pts_wrap_bits;
    const int64_t sTime = ff::av_rescale_q(is->start_time, MicrosecondBase, timeBase);
    // For 33 bits the wrap is 8,589,934,592 ticks and half of it 4,294,967,296; a timestamp more
    // than half a wrap past the start is taken as wrapped and lowered by one wrap.
    const uint64_t wrap = uint64_t{1} << bits;
    // sTime2 > sTime fails when adding the wrap overflows, which skips the correction.
    const int64_t sTime2 = static_cast<int64_t>(static_cast<uint64_t>(sTime) + wrap);
    const int64_t halfWrap = static_cast<int64_t>(uint64_t{1} << (bits - 1));
    // The flag stays set only if this packet needed no correction, so checking continues until a
    // packet needs none.
    ist->WrapCorrectionDone = true;
    if (sTime2 > sTime && pkt->dts != NoTime && pkt->dts > SaturatedAdd(sTime, halfWrap)) {
      pkt->dts = static_cast<int64_t>(static_cast<uint64_t>(pkt->dts) - wrap);
      ist->WrapCorrectionDone = false;
    }
    if (sTime2 > sTime && pkt->pts != NoTime && pkt->pts > SaturatedAdd(sTime, halfWrap)) {
      pkt->pts = static_cast<int64_t>(static_cast<uint64_t>(pkt->pts) - wrap);
      ist->WrapCorrectionDone = false;
    }
  }

  // The stream's side data travels with its first packet (the display
  // matrix is applied by the filters instead).
  if (ist->NbPackets == 1) {
    for (int i = 0; i < st->nb_side_data; ++i) {
      const AVPacketSideData& src = st->side_data[i];
      if (src.type == AV_PKT_DATA_DISPLAYMATRIX) continue;
      // Side data the packet already carries is not overwritten.
      if (ff::av_packet_get_side_data(pkt, src.type, nullptr)) continue;
      uint8_t* dst = ff::av_packet_new_side_data(pkt, src.type, src.size);
      if (dst == nullptr) FatalError("av_packet_new_side_data() failed");
      std::memcpy(dst, src.data, src.size);
    }
  }

  // The file offset is converted from microseconds to the stream base, with saturation.
  ShiftTimestamps(pkt, SaturatedRescale(ifile.TsOffset, MicrosecondBase, timeBase));

  // Scaling follows the offset, so the offset is scaled as well.
  if (ist->TsScale != 1.0) {
    if (pkt->pts != NoTime) pkt->pts = ScaledTimestamp(pkt->pts, ist->TsScale);
    if (pkt->dts != NoTime) pkt->dts = ScaledTimestamp(pkt->dts, ist->TsScale);
  }

  const bool audioOrVideo = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO;
  int64_t pktDts = ff::av_rescale_q_rnd(pkt->dts, timeBase, MicrosecondBase, static_cast<AVRounding>(NearRounding));

  // A jump against the previous packet of the file (any stream) when this
  // stream has no prediction yet.
  if (audioOrVideo && pktDts != NoTime && ist->NextDts == NoTime && !CopyTs && discontinuous &&
      ifile.LastTs != NoTime) {
    // LastTs is the last dts of any stream of the file. With a 10 s threshold, a last 5 s and a
    // new 30 s give a delta of 25 s; the offset drops by 25 s and the packet moves back to 5 s.
    const int64_t delta = SaturatedSub(pktDts, ifile.LastTs);
    if (OutsideThreshold(delta, DtsDeltaThreshold)) {
      ifile.TsOffset = SaturatedSub(ifile.TsOffset, delta);
      FFLogger().LogFmt(this, llDebug, "Inter stream timestamp discontinuity %" PRId64 ", new offset= %" PRId64,
                        delta, ifile.TsOffset);
      ShiftTimestamps(pkt, -SaturatedRescale(delta, MicrosecondBase, timeBase));
    }
  }

  // Later passes of a looped input continue after the earlier ones.
  const int64_t loopOffset = SaturatedRescale(ifile.Duration, ifile.DurationTimeBase, timeBase);
  ShiftTimestamps(pkt, loopOffset);
  if (pkt->pts != NoTime) {
    // Min and max are taken after the loop shift and feed SeekToStart's span.
    ist->MaxPts = std::max(pkt->pts, ist->MaxPts);
    ist->MinPts = std::min(pkt->pts, ist->MinPts);
  }

  pktDts = ff::av_rescale_q_rnd(pkt->dts, timeBase, MicrosecondBase, static_cast<AVRounding>(NearRounding));
  // With copyts the correction below is normally skipped.
  bool correctionDisabled = CopyTs != 0;
  if (CopyTs && pktDts != NoTime && ist->NextDts != NoTime && discontinuous && st->pts_wrap_bits < 60) {
    // A wrapped timestamp is still corrected when the wrap explains the jump.
    const int64_t wrapDts = ff::av_rescale_q_rnd(SaturatedAdd(pkt->dts, int64_t{1} << st->pts_wrap_bits), timeBase,
                                                 MicrosecondBase, static_cast<AVRounding>(NearRounding));
    // Adding one wrap to the dts: if that lands within a tenth of the unwrapped distance from the
    // prediction, the jump is treated as a wrap and corrected.
    if (std::llabs(SaturatedSub(wrapDts, ist->NextDts)) < std::llabs(SaturatedSub(pktDts, ist->NextDts)) / 10)
      correctionDisabled = false;
  }

  if (audioOrVideo && pktDts != NoTime && ist->NextDts != NoTime && !correctionDisabled) {
    const int64_t delta = SaturatedSub(pktDts, ist->NextDts);
    if (discontinuous) {
      // A packet more than 0.1 s behind the larger of Pts and Dts also counts, e.g. a pktDts of
      // 4.8 s against 5.0 s, since 4.9 < 5.0.
      if (OutsideThreshold(delta, DtsDeltaThreshold) ||
          SaturatedAdd(pktDts, AV_TIME_BASE / 10) < std::max(ist->Pts, ist->Dts)) {
        ifile.TsOffset = SaturatedSub(ifile.TsOffset, delta);
        FFLogger().LogFmt(this, llDebug,
                          "timestamp discontinuity for stream #%d:%d (id=%d, type=%s): %" PRId64
                          ", new offset= %" PRId64,
                          ist->FileIndex, st->index, st->id, MediaTypeName(type), delta, ifile.TsOffset);
        ShiftTimestamps(pkt, -SaturatedRescale(delta, MicrosecondBase, timeBase));
      }
    } else {
      // Formats without discontinuities keep the offset; an implausible timestamp is dropped
      // instead.
      if (OutsideThreshold(delta, DtsErrorThreshold)) {
        FFLogger().LogFmt(this, llWarning, "DTS %" PRId64 ", next:%" PRId64 " st:%d invalid dropping", pkt->dts,
                          ist->NextDts, pkt->stream_index);
        pkt->dts = NoTime;
      }
      if (pkt->pts != NoTime) {
        // pts is checked against the dts prediction with the same threshold.
        const int64_t pktPts = ff::av_rescale_q(pkt->pts, timeBase, MicrosecondBase);
        if (OutsideThreshold(SaturatedSub(pktPts, ist->NextDts), DtsErrorThreshold)) {
          FFLogger().LogFmt(this, llWarning, "PTS %" PRId64 ", next:%" PRId64 " invalid dropping st:%d", pkt->pts,
                            ist->NextDts, pkt->stream_index);
          pkt->pts = NoTime;
        }
      }
    }
  }

  // LastTs takes the corrected dts; a dropped dts leaves the previous value.
  if (pkt->dts != NoTime) ifile.LastTs = ff::av_rescale_q(pkt->dts, timeBase, MicrosecondBase);

  if (DebugTs)
    FFLogger().LogFmt(this, llInfo,
                      "demuxer+ffencoder -> ist_index:%d type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s "
                      "pkt_dts_time:%s off:%s off_time:%s",
                      ifile.IstIndex + pkt->stream_index, MediaTypeName(type), TsText(pkt->pts).c_str(),
                      TsTimeText(pkt->pts, timeBase).c_str(), TsText(pkt->dts).c_str(),
                      TsTimeText(pkt->dts, timeBase).c_str(), TsText(ifile.TsOffset).c_str(),
                      TsTimeText(ifile.TsOffset, MicrosecondBase).c_str());

  Sub2VideoHeartbeat(ist, pkt->pts);
  // Its result is ignored; the packet counts as handled.
  ProcessInputPacket(ist, pkt, false);
  return 0;
}

}  // namespace engine
