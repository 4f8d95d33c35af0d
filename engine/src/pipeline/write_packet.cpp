// Handing packets to the muxer: holding them while the file's header is not
// written, repairing timestamps the muxer would refuse, and bookkeeping.
#include <algorithm>
#include <cinttypes>
#include <new>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"
#include "util/time_arithmetic.h"
#include "util/timestamp_text.h"

namespace engine {

namespace {

// The queue starts with room for 8 packets and doubles up to the stream's
// limit whenever it is full.
size_t MuxingQueueRoom(size_t queued, int limit) {
  // Example with a limit of 20: 10 queued gives room 16; 16 queued also gives 16, and WritePacket
  // then sees that growth to 20 is still possible. A limit of 8 or less stays at 8.
  size_t room = 8;
  while (room < queued) {
    const size_t next = std::min<size_t>(room * 2, static_cast<size_t>(std::max(limit, 0)));
    if (next <= room) break;
    room = next;
  }
  return room;
}

// Middle value of three without sorting.
int64_t Median(int64_t a, int64_t b, int64_t c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Little-endian read, whatever the host's byte order.
uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint64_t ReadLe64(const uint8_t* p) { return ReadLe32(p) | static_cast<uint64_t>(ReadLe32(p + 4)) << 32; }

}  // namespace

// Every return path unreferences packet, whether it was written, queued or discarded.
void TCustomFFmpeg::WritePacket(TOutputFile& of, AVPacket* packet, TOutputStream* ost, bool unqueue) {
  AVFormatContext* s = of.Ctx;
  AVStream* st = ost->St;
  const AVMediaType type = st->codecpar->codec_type;

  // The muxer side of this stream is done (a write failed, or -shortest).
  if (ost->Finished & MuxerFinished) {
    ff::av_packet_unref(packet);
    return;
  }

  // Encoded video counts its frames when encoding; queued packets were
  // counted when they were queued.
  if (!(type == AVMEDIA_TYPE_VIDEO && ost->EncodingNeeded) && !unqueue) {
    // Once MaxFrames is reached, further packets are discarded.
    if (ost->FrameNumber >= ost->MaxFrames) {
      ff::av_packet_unref(packet);
      return;
    }
    ost->FrameNumber++;
  }

  // Until the header is written, a reference is queued. Overflow is fatal only when the queue is
  // full and the limit allows no more growth.
  if (!of.HeaderWritten) {
    const size_t queued = ost->MuxingQueue.size();
    const size_t room = MuxingQueueRoom(queued, ost->MaxMuxingQueueSize);
    if (queued >= room) {
      const size_t grown = std::min<size_t>(room * 2, static_cast<size_t>(std::max(ost->MaxMuxingQueueSize, 0)));
      if (grown <= room) FatalErrorFmt("Too many packets buffered for output stream %d:%d.", ost->FileIndex, st->index);
    }
    TPacketPtr held(ff::av_packet_alloc());
    if (!held) FatalError("Failed to malloc muxing queue.");
    if (ff::av_packet_ref(held.get(), packet) < 0) FatalError("av_packet_ref() failed.");
    ff::av_packet_unref(packet);
    try {
      ost->MuxingQueue.push_back(std::move(held));
    } catch (const std::bad_alloc&) {
      FatalError("Failed to malloc muxing queue.");
    }
    return;
  }

  // Clearing the timestamps here also means the DTS checks below skip these packets.
  if ((type == AVMEDIA_TYPE_VIDEO && VideoSyncMethod == VsyncDrop) ||
      (type == AVMEDIA_TYPE_AUDIO && AudioSyncMethod < 0))
    packet->pts = packet->dts = NoTime;

  if (type == AVMEDIA_TYPE_VIDEO) {
    size_t size = 0;
    // Layout read below: a 32-bit quality at offset 0, the picture type at byte 4, an error count
    // at byte 5, and 64-bit error sums from offset 8. Each sum is read only if the count covers it
    // and it fits in the data; otherwise it is -1.
    const uint8_t* stats = ff::av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (stats != nullptr && size < 6) stats = nullptr;
    ost->Quality = stats ? static_cast<int>(ReadLe32(stats)) : -1;
    ost->PictType = stats ? static_cast<int>(stats[4]) : static_cast<int>(AV_PICTURE_TYPE_NONE);
    for (int i = 0; i < 4; ++i) {
      const size_t offset = 8 + 8 * static_cast<size_t>(i);
      if (stats != nullptr && i < stats[5] && offset + 8 <= size)
        ost->Error[i] = static_cast<int64_t>(ReadLe64(stats + offset));
      else
        ost->Error[i] = -1;
    }

    if (ost->FrameRate.num != 0 && ost->IsCfr) {
      if (packet->duration > 0)
        FFLogger().Log(this, llWarning, "Overriding packet duration by frame rate, this should not happen");
      // One frame in the mux time base: 25 fps with 1/1000 gives 40.
      packet->duration = ff::av_rescale_q(1, av_inv_q(ost->FrameRate), ost->MuxTimebase);
    }
  }

  ff::av_packet_rescale_ts(packet, ost->MuxTimebase, st->time_base);

  if (!(s->oformat->flags & AVFMT_NOTIMESTAMPS)) {
    // pts and dts both become the median of pts, dts and the last DTS + 1: with pts 100, dts 105
    // and a last DTS of 102, both become 103.
    if (packet->dts != NoTime && packet->pts != NoTime && packet->dts > packet->pts) {
      ff::av_log(s, AV_LOG_WARNING, "Invalid DTS: %" PRId64 " PTS: %" PRId64 " in output stream %d:%d, replacing by guess\n",
                 packet->dts, packet->pts, ost->FileIndex, st->index);
      // Without a previous DTS the guess is the smaller of the two.
      const int64_t next = ost->LastMuxDts == NoTime ? NoTime + 1 : SaturatedAdd(ost->LastMuxDts, 1);
      packet->pts = packet->dts = Median(packet->pts, packet->dts, next);
    }
    const bool timed = type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE;
    // Copied VP9 may carry superframe-split packets with equal DTS.
    const bool exempt = st->codecpar->codec_id == AV_CODEC_ID_VP9 && ost->StreamCopy;
    // DTS must rise by at least 1, or may stay equal when the format allows non-strict timestamps.
    // With a last DTS of 50, a strict format turns dts 49 into 51, and pts 49 becomes 51 as well
    // because it was not below dts. Gaps over 2, or any video gap, are logged as warnings.
    if (timed && !exempt && packet->dts != NoTime && ost->LastMuxDts != NoTime) {
      const int64_t max = SaturatedAdd(ost->LastMuxDts, (s->oformat->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
      if (packet->dts < max) {
        int level = (SaturatedSub(max, packet->dts) > 2 || type == AVMEDIA_TYPE_VIDEO) ? AV_LOG_WARNING : AV_LOG_DEBUG;
        if (ExitOnError) level = AV_LOG_ERROR;
        ff::av_log(s, level, "Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64 "; ",
                   ost->FileIndex, st->index, ost->LastMuxDts, packet->dts);
        if (ExitOnError) {
          ff::av_log(s, level, "aborting.\n");
          FatalErrorFmt("Non-monotonous DTS in output stream %d:%d; previous: %" PRId64 ", current: %" PRId64,
                        ost->FileIndex, st->index, ost->LastMuxDts, packet->dts);
        }
        ff::av_log(s, level, "changing to %" PRId64 ". This may result in incorrect timestamps in the output file.\n",
                   max);
        if (packet->pts >= packet->dts) packet->pts = std::max(packet->pts, max);
        packet->dts = max;
      }
    }
  }

  // The repaired DTS is recorded; a NoTime DTS turns off the monotony check for the next packet.
  ost->LastMuxDts = packet->dts;
  ost->DataSize += packet->size;
  ost->PacketsWritten++;
  packet->stream_index = ost->Index;

  if (DebugTs)
    FFLogger().LogFmt(this, llInfo, "muxer <- type:%s pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s size:%d",
                      ff::av_get_media_type_string(type), TsText(packet->pts).c_str(),
                      TsTimeText(packet->pts, st->time_base).c_str(), TsText(packet->dts).c_str(),
                      TsTimeText(packet->dts, st->time_base).c_str(), packet->size);

  LastWriteTime = ff::av_gettime_relative();
  const int result = ff::av_interleaved_write_frame(s, packet);
  // After a failed write, this stream's later packets stop at the MuxerFinished test at the top.
  if (result < 0) {
    FFLogger().Log(this, llError,
                   ErrorText("av_interleaved_write_frame()", result) + ". " +
                       "Please check error log message(reported by FFLogger) to find out more detail information.");
    CloseAllOutputStreams(ost, MuxerFinished | EncoderFinished, EncoderFinished);
  }
  ff::av_packet_unref(packet);
}

}  // namespace engine
