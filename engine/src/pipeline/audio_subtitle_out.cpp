// Encoding audio frames and subtitles, and the recording-time limit of an
// output stream.
#include <new>

#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/time_arithmetic.h"
#include "util/timestamp_text.h"

namespace engine {

namespace {

// One 1 MiB buffer, allocated on the first subtitle and reused for every later subtitle packet.
constexpr size_t SubtitleOutSize = 1024 * 1024;

}  // namespace

bool TCustomFFmpeg::CheckRecordingTime(TOutputStream* ost) {
  const TOutputFile& of = *OutputFiles[ost->FileIndex];
  // MaxInt64 means no limit was set.
  if (of.RecordingTime == MaxInt64) return true;
  // Output positions count from the output's start when no first PTS was noted.
  const int64_t first = ost->FirstPts == NoTime ? 0 : ost->FirstPts;
  // Elapsed output time in encoder units is compared with the limit in microseconds. At time base
  // 1/44100, SyncOpts 441000 and first 0 make 10 s, which compares equal to a 10000000 limit, so
  // the stream is closed and the caller drops the frame.
  if (ff::av_compare_ts(SaturatedSub(ost->SyncOpts, first), ost->EncCtx->time_base, of.RecordingTime,
                        AV_TIME_BASE_Q) >= 0) {
    CloseOutputStream(ost);
    return false;
  }
  return true;
}

void TCustomFFmpeg::DoAudioOut(TOutputFile& of, TOutputStream* ost, AVFrame* frame) {
  AVCodecContext* enc = ost->EncCtx;
  // The limit is checked before any counters change, so a frame past the end is neither counted
  // nor encoded.
  if (!CheckRecordingTime(ost)) return;

  // The frame's own pts is kept only when it is present and audio sync is on; otherwise the frame
  // continues from where the previous one ended.
  if (frame->pts == NoTime || AudioSyncMethod < 0) frame->pts = ost->SyncOpts;
  ost->SyncOpts = SaturatedAdd(frame->pts, frame->nb_samples);
  ost->SamplesEncoded += frame->nb_samples;
  ++ost->FramesEncoded;

  const int64_t hookPts = ff::av_rescale_q(frame->pts, enc->time_base, AV_TIME_BASE_Q);
  if (AudioOutputHookReceiver) {
    const int bytes = ff::av_get_bytes_per_sample(enc->sample_fmt);
    // Bytes per plane: planar formats hold one channel per plane, while packed ones interleave all
    // channels. For example, 1024 stereo s16 samples are 4096 bytes packed and 2048 bytes per
    // plane when planar.
    const int planeSamples = ff::av_sample_fmt_is_planar(enc->sample_fmt) ? frame->nb_samples
                                                                           : frame->nb_samples * enc->ch_layout.nb_channels;
    AudioOutputHookReceiver(this, hookPts, frame, planeSamples * bytes, enc->sample_rate, enc->ch_layout.nb_channels,
                            enc->sample_fmt);
  }
  AudioPreview.FeedPreviewAudio(frame, enc);

  if (DebugTs)
    FFLogger().LogFmt(this, llInfo, "encoder <- type:audio frame_pts:%s frame_pts_time:%s time_base:%d/%d",
                      TsText(frame->pts).c_str(), TsTimeText(frame->pts, enc->time_base).c_str(), enc->time_base.num,
                      enc->time_base.den);

  // One frame is sent, then packets are drained until EAGAIN; any other negative code, end of
  // stream included, is fatal.
  if (ff::avcodec_send_frame(enc, frame) < 0) FatalError("Audio encoding failed");
  TPacketPtr packet(ff::av_packet_alloc());
  if (!packet) FatalError("Audio encoding failed");
  for (;;) {
    const int result = ff::avcodec_receive_packet(enc, packet.get());
    if (result == AVERROR(EAGAIN)) break;
    if (result < 0) FatalError("Audio encoding failed");
    ff::av_packet_rescale_ts(packet.get(), enc->time_base, ost->MuxTimebase);
    if (DebugTs)
      FFLogger().LogFmt(this, llInfo, "encoder -> type:audio pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s",
                        TsText(packet->pts).c_str(), TsTimeText(packet->pts, ost->MuxTimebase).c_str(),
                        TsText(packet->dts).c_str(), TsTimeText(packet->dts, ost->MuxTimebase).c_str());
    OutputPacket(of, packet.get(), ost, false);
    // Unreferencing after each packet lets the same allocation receive the next one.
    ff::av_packet_unref(packet.get());
  }
}

void TCustomFFmpeg::DoSubtitleOut(TOutputFile& of, TOutputStream* ost, AVSubtitle* sub) {
  AVCodecContext* enc = ost->EncCtx;
  if (sub->pts == NoTime) {
    FFLogger().Log(this, llError, "Subtitle packets must have a pts");
    // Without ExitOnError the subtitle is logged and dropped.
    if (ExitOnError) FatalError("Subtitle packets must have a pts");
    return;
  }
  if (SubtitleOut.empty()) {
    try {
      SubtitleOut.resize(SubtitleOutSize);
    } catch (const std::bad_alloc&) {
      FatalError("Failed to allocate subtitle_out");
    }
  }

  // DVB subtitles need a second packet that clears the screen again.
  const bool dvb = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  const int packets = dvb ? 2 : 1;
  int64_t pts = sub->pts;
  if (of.StartTime != NoTime) pts = SaturatedSub(pts, of.StartTime);

  for (int i = 0; i < packets; ++i) {
    ost->SyncOpts = ff::av_rescale_q(pts, AV_TIME_BASE_Q, enc->time_base);
    if (!CheckRecordingTime(ost)) return;

    // Example: pts 5000000 µs with display 500 to 2500 ms becomes pts 5500000 with display 0 to
    // 2000 ms. On the second DVB pass the start is already 0, so the pts stays the same.
    sub->pts = SaturatedAdd(pts, ff::av_rescale_q(sub->start_display_time, AVRational{1, 1000}, AV_TIME_BASE_Q));
    sub->end_display_time -= sub->start_display_time;
    sub->start_display_time = 0;
    const unsigned rects = sub->num_rects;
    // The second DVB packet is encoded with no rectangles, which makes it the clearing packet.
    if (i == 1) sub->num_rects = 0;
    ++ost->FramesEncoded;
    const int size = ff::avcodec_encode_subtitle(enc, SubtitleOut.data(), static_cast<int>(SubtitleOut.size()), sub);
    // The rectangles stay the caller's to free.
    sub->num_rects = rects;
    if (size < 0) FatalError("Subtitle encoding failed");

    TPacketPtr packet(ff::av_packet_alloc());
    if (!packet) FatalError("Subtitle encoding failed");
    packet->data = SubtitleOut.data();
    packet->size = size;
    packet->pts = ff::av_rescale_q(sub->pts, AV_TIME_BASE_Q, ost->MuxTimebase);
    packet->duration = ff::av_rescale_q(sub->end_display_time, AVRational{1, 1000}, ost->MuxTimebase);
    if (dvb) {
      // The display times are relative to the packet: the first shows, the
      // second clears.
      const uint32_t displayTime = i == 0 ? sub->start_display_time : sub->end_display_time;
      // The first packet adds the start time, which is now 0, and the clearing packet adds
      // end_display_time; in the example it lands at 5.5 s + 2 s = 7.5 s.
      packet->pts = SaturatedAdd(packet->pts, ff::av_rescale_q(displayTime, AVRational{1, 1000}, ost->MuxTimebase));
    }
    // dts equals pts because subtitle packets are not reordered.
    packet->dts = packet->pts;
    OutputPacket(of, packet.get(), ost, false);
  }
}

}  // namespace engine
