// Video frame-rate control and encoding: how often each filtered picture is
// sent to the encoder (duplicated, dropped or passed), forced key frames,
// field order, the output hooks and the packets that come out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/timestamp_text.h"
#include "util/format.h"
#include "util/time_arithmetic.h"

namespace engine {

namespace {

// Indexes into ost->ForcedKeyframesConst, the variable array IsForcedKeyFrame hands to
// av_expr_eval: KfN counts the pictures asked about, KfNForced counts the forced ones,
// KfPrevForcedN and KfPrevForcedT keep the n and t of the last forced picture, and KfT holds the
// current picture's time.
enum { KfN, KfNForced, KfPrevForcedN, KfPrevForcedT, KfT };

// Bursts of duplicates cut short by a stop request end after this many.
constexpr int StopBurstFrames = 10;

// Sorts a copy and takes the middle value, so one odd count among three is outvoted: {0, 3, 1}
// gives 1.
int64_t Median3(const int values[3]) {
  int sorted[3] = {values[0], values[1], values[2]};
  std::sort(sorted, sorted + 3);
  return sorted[1];
}

}  // namespace

// An explicit VideoSyncMethod is returned unchanged. VsyncAuto is resolved from the muxer: avi
// gets VFR; formats flagged for variable frame rate get VFR, or passthrough when they also keep no
// timestamps; every other format gets CFR.
int TCustomFFmpeg::VideoSyncMethodFor(const TOutputFile& of, const TOutputStream* ost) const {
  int method = VideoSyncMethod;
  if (method != VsyncAuto) return method;
  const AVOutputFormat* format = of.Ctx->oformat;
  // The name test comes first, so avi is VFR whatever its flags say.
  if (std::strcmp(format->name, "avi") == 0)
    method = VsyncVfr;
  else if (format->flags & AVFMT_VARIABLE_FPS)
    method = (format->flags & AVFMT_NOTIMESTAMPS) ? VsyncPassthrough : VsyncVfr;
  else
    method = VsyncCfr;
  if (method == VsyncCfr) {
    const TInputStream* ist = GetInputStream(*ost);
    // file stays null when the output has no input stream, and the lone-stream test below is then
    // false.
    const TInputFile* file = ist ? InputFiles[ist->FileIndex].get() : nullptr;
    // A lone stream (or kept timestamps) starts where it starts, without
    // filling the gap before its first picture.
    if ((file && file->NbStreams == 1 && file->InputTsOffset == 0) || CopyTs) method = VsyncVscfr;
  }
  return method;
}

// Works out how many times picture is shown: 0 drops it, more than 1 duplicates it, and the first
// nb0Frames showings repeat the previous picture instead. Each showing is stamped with
// ost->SyncOpts and encoded, and SyncOpts then moves on one encoder tick. A null picture is a
// flush: the count is the median of the last three nb0Frames, and only LastFrame is repeated.
void TCustomFFmpeg::DoVideoOut(TOutputFile& of, TOutputStream* ost, AVFrame* picture, double syncIpts) {
  AVCodecContext* enc = ost->EncCtx;
  const TInputStream* ist = GetInputStream(*ost);

  // 1, 2: how many encoder ticks this picture lasts.
  double duration = 0;
  // With no buffersink the rate is 0/1, and the test on the next line leaves duration at 0.
  const AVRational sinkRate =
      ost->Filter && ost->Filter->Filter ? ff::av_buffersink_get_frame_rate(ost->Filter->Filter) : AVRational{0, 1};
  // Ticks per picture: a sink at 25/1 with an encoder time base of 1/25 gives 1 / (25 * 0.04) = 1.
  if (sinkRate.num > 0 && sinkRate.den > 0) duration = 1 / (av_q2d(sinkRate) * av_q2d(enc->time_base));
  // A set output frame rate only shortens the duration: the smaller of the two values wins.
  if (ist && ist->St->start_time != NoTime && ist->SawFirstTs && ost->FrameRate.num) {
    const double frameDuration = 1 / (av_q2d(ost->FrameRate) * av_q2d(enc->time_base));
    duration = duration == 0 ? frameDuration : std::min(duration, frameDuration);
  }
  bool complexGraph = false;
  for (const auto& graph : FilterGraphs) complexGraph |= !graph->IsSimple();
  // The picture's own packet duration is used only when no filters or complex graphs are in play.
  // It is converted to encoder ticks: 3600 at 1/90000 into 1/25 gives 3600 / 90000 * 25 = 1.
  if (ost->Filters.empty() && ost->FiltersScript.empty() && !complexGraph && picture && ist) {
    const int64_t d =
        RoundedTime(static_cast<double>(picture->pkt_duration) * av_q2d(ist->St->time_base) / av_q2d(enc->time_base));
    if (d > 0) duration = static_cast<double>(d);
  }

  // 3
  const int method = VideoSyncMethodFor(of, ost);
  // WritePacket reads IsCfr to replace packet durations with one frame at the set rate.
  ost->IsCfr = method == VsyncCfr || method == VsyncVscfr;

  // 4: passthrough keeps the input's timing: the picture's own timestamp.
  // (The input stream's latest decoding time is not this picture's once
  // the decoder or the graph holds pictures back, and gave two pictures
  // one tick, which the encoder refuses.)
  if (method == VsyncPassthrough && picture) picture->pts = RoundedTime(syncIpts);

  // 5
  int64_t nbFrames = 1;
  int64_t nb0Frames = 0;
  if (picture == nullptr) {
    nbFrames = nb0Frames = Median3(ost->LastNb0Frames);
  } else {
    double delta0 = syncIpts - static_cast<double>(ost->SyncOpts);  // picture start minus output position
    double delta = delta0 + duration;                                 // picture end minus output position
    // The start of a picture that overlaps the output position is clipped. With SyncOpts 10,
    // syncIpts 9.7 and duration 1, delta0 is -0.3 and delta is 0.7; the picture then starts at 10,
    // lasts 0.7 ticks, and delta0 becomes 0.
    if (delta0 < 0 && delta > 0 && method != VsyncPassthrough && method != VsyncDrop) {
      if (delta0 < -0.6)
        FFLogger().LogFmt(this, llVerbose, "Past duration %f too large", -delta0);
      else
        FFLogger().LogFmt(this, llDebug, "Clipping frame in rate conversion by %f", -delta0);
      syncIpts = static_cast<double>(ost->SyncOpts);
      duration += delta0;
      delta0 = 0;
    }
    switch (method) {
      case VsyncVscfr:
        // When the first VSCFR picture starts at least half a tick past the output position, the
        // output jumps to its start, so the gap is not filled with copies.
        if (ost->FrameNumber == 0 && delta0 >= 0.5) {
          FFLogger().LogFmt(this, llDebug, "Not duplicating %d initial frames", static_cast<int>(std::lrint(delta0)));
          delta = duration;
          delta0 = 0;
          ost->SyncOpts = RoundedTime(syncIpts);
        }
        [[fallthrough]];
      case VsyncCfr:
        // The first picture is never dropped by the threshold.
        if (FrameDropThreshold != 0 && delta < FrameDropThreshold && ost->FrameNumber > 0) {
          nbFrames = 0;
        } else if (delta < -1.1) {
          nbFrames = 0;
        } else if (delta > 1.1) {
          nbFrames = RoundedTime(delta);
          if (delta0 > 1.1) nb0Frames = RoundedTime(delta0 - 0.6);
        }
        break;
      // VFR never duplicates. It drops a picture that ends 0.6 ticks or more behind. A picture
      // more than 0.6 ticks ahead moves the output position to its start instead of being copied.
      case VsyncVfr:
        if (delta <= -0.6)
          nbFrames = 0;
        else if (delta > 0.6)
          ost->SyncOpts = RoundedTime(syncIpts);
        break;
      case VsyncDrop:
      case VsyncPassthrough:
        // Here the output position follows each picture, and it is shown exactly once.
        ost->SyncOpts = RoundedTime(syncIpts);
        break;
      default:
        FatalError("Never occur");
    }
  }

  // 6
  nbFrames = std::min(nbFrames, ost->MaxFrames - ost->FrameNumber);
  // Repeats are capped at the total, and the newest count is shifted in at [0] of the window that
  // the flush takes its median from.
  nb0Frames = std::min(nb0Frames, nbFrames);
  ost->LastNb0Frames[2] = ost->LastNb0Frames[1];
  ost->LastNb0Frames[1] = ost->LastNb0Frames[0];
  ost->LastNb0Frames[0] = static_cast<int>(nb0Frames);

  // 7: the previous picture was never sent.
  if (nb0Frames == 0 && ost->LastDropped) {
    // The picture kept from the last call was never shown, and it is not repeated now either.
    ++NbFramesDrop;
    DupDropChanged = true;
    FFLogger().LogFmt(this, llVerbose, "*** dropping frame %d from stream %d at ts %lld", static_cast<int>(ost->FrameNumber),
                      ost->St->index, static_cast<long long>(ost->LastFrame ? ost->LastFrame->pts : NoTime));
  }
  // 8
  const int64_t expected = ((nb0Frames > 0 && ost->LastDropped) ? 1 : 0) + (nbFrames > nb0Frames ? 1 : 0);
  if (nbFrames > expected) {
    // This return comes before LastDropped and LastFrame are updated, so the older picture stays
    // the one that gets repeated.
    if (nbFrames > DtsDeltaThreshold * 30) {
      FFLogger().LogFmt(this, llError, "%d frame duplication too large, skipping", static_cast<int>(nbFrames - 1));
      ++NbFramesDrop;
      DupDropChanged = true;
      return;
    }
    NbFramesDup += static_cast<int>(nbFrames - expected);
    DupDropChanged = true;
    FFLogger().LogFmt(this, llVerbose, "*** %d dup!", static_cast<int>(nbFrames - 1));
    // Each warning raises the next warning threshold tenfold.
    if (NbFramesDup > DupWarning) {
      FFLogger().LogFmt(this, llWarning, "More than %d frames duplicated", DupWarning);
      DupWarning *= 10;
    }
  }
  // 9
  ost->LastDropped = nbFrames == nb0Frames && picture;

  // 10
  for (int64_t i = 0; i < nbFrames; ++i) {
    // With a stop requested, the loop breaks at i = 11, so at most 11 showings go out.
    if (StopRequested && i > StopBurstFrames) {
      FFLogger().Log(this, llInfo, "break in do_video_out()");
      break;
    }
    // The first nb0Frames showings use LastFrame when one exists; the rest use the new picture.
    AVFrame* inPicture = i < nb0Frames && ost->LastFrame ? ost->LastFrame.get() : picture;
    // These returns skip step 11, so LastFrame is not replaced.
    if (inPicture == nullptr) return;
    // This overwrites pts in place, so the stored LastFrame also carries the last position it was
    // shown at.
    inPicture->pts = ost->SyncOpts;
    if (!CheckRecordingTime(ost)) return;

    // Hooks number frames from 1.
    const int hookFrameNumber = static_cast<int>(ost->FrameNumber + 1);
    // The field-order override applies only when interlaced DCT or motion estimation is on.
    if ((enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME)) && ost->TopFieldFirst >= 0)
      inPicture->top_field_first = ost->TopFieldFirst != 0;
    // MJPEG gets the TT/BB orders and every other codec gets TB/BT.
    if (inPicture->interlaced_frame) {
      const bool mjpeg = enc->codec->id == AV_CODEC_ID_MJPEG;
      if (inPicture->top_field_first)
        ost->St->codecpar->field_order = mjpeg ? AV_FIELD_TT : AV_FIELD_TB;
      else
        ost->St->codecpar->field_order = mjpeg ? AV_FIELD_BB : AV_FIELD_BT;
    } else {
      ost->St->codecpar->field_order = AV_FIELD_PROGRESSIVE;
    }
    inPicture->quality = enc->global_quality;
    // Any picture type carried in is cleared, so only IsForcedKeyFrame can ask for an I-frame.
    inPicture->pict_type = AV_PICTURE_TYPE_NONE;

    // The showing index i is passed so that "source" mode forces only the first showing.
    if (IsForcedKeyFrame(ost, inPicture, i)) {
      inPicture->pict_type = AV_PICTURE_TYPE_I;
      FFLogger().LogFmt(this, llDebug, "Forced keyframe at time %f",
                        ost->ForcedKfRefPts == NoTime
                            ? NAN
                            : (static_cast<double>(inPicture->pts) - static_cast<double>(ost->ForcedKfRefPts)) *
                                  av_q2d(enc->time_base));
    }

    // Hooks and the preview get times in AV_TIME_BASE units.
    const int64_t hookPts = ff::av_rescale_q(inPicture->pts, enc->time_base, AV_TIME_BASE_Q);
    AVFrame* toEncode = inPicture;
    // A hook may hand back a different frame to encode. inPicture is still the one that loses its
    // captions and is kept afterwards.
    if (VideoOutputHook || FrameOutputHook)
      toEncode = RunOutputHooks(inPicture, hookPts, hookFrameNumber);
    else
      OutputBitmapCurrent = false;  // no bitmap was made for this picture
    if (PreviewFlags() != 0) PreviewPicture(toEncode, enc, OutputBitmapCurrent, hookPts, hookFrameNumber);

    if (DebugTs)
      FFLogger().LogFmt(this, llInfo, "encoder <- type:video frame_pts:%s frame_pts_time:%s time_base:%d/%d",
                        TsText(toEncode->pts).c_str(), TsTimeText(toEncode->pts, enc->time_base).c_str(),
                        enc->time_base.num, enc->time_base.den);
    ++ost->FramesEncoded;
    // frameSize is the size of the last packet this picture produced, or 0 while the encoder holds
    // it back.
    const int frameSize = EncodeVideoPicture(of, ost, toEncode);
    // Captions belong to the first showing of a picture only.
    ff::av_frame_remove_side_data(inPicture, AV_FRAME_DATA_A53_CC);

    ost->SyncOpts = SaturatedAdd(ost->SyncOpts, 1);
    ++ost->FrameNumber;
    // Statistics are written only for showings that produced a packet.
    if (!VstatsFileName.empty() && frameSize) DoVideoStats(ost, frameSize);
  }

  // 11
  if (picture) {
    // A reference to the new picture is kept for later repeats. The frame is allocated once and
    // reused, and its old reference is dropped before the new one is taken.
    if (!ost->LastFrame) ost->LastFrame.reset(ff::av_frame_alloc());
    if (!ost->LastFrame) FatalError("av_frame_alloc() failed");
    ff::av_frame_unref(ost->LastFrame.get());
    if (ff::av_frame_ref(ost->LastFrame.get(), picture) < 0) FatalError("av_frame_ref() failed");
  } else {
    // After a flush nothing is left to repeat.
    ost->LastFrame.reset();
  }
}

// Three ways to force a key frame, checked in turn: the pts list, then the expression, then
// "source". ForcedKfRefPts is set from the first picture seen, and t is measured from it, while
// the list compares raw pts.
bool TCustomFFmpeg::IsForcedKeyFrame(TOutputStream* ost, const AVFrame* picture, int64_t repeat) {
  const AVCodecContext* enc = ost->EncCtx;
  if (ost->ForcedKfRefPts == NoTime) ost->ForcedKfRefPts = picture->pts;
  const double ptsTime = picture->pts == NoTime
                             ? NAN
                             : (static_cast<double>(picture->pts) - static_cast<double>(ost->ForcedKfRefPts)) *
                                   av_q2d(enc->time_base);

  // Each call uses up at most one list entry. When several entries fall between two pictures, they
  // force the pictures that follow, one each.
  if (ost->ForcedKfIndex < ost->ForcedKfPts.size() && picture->pts >= ost->ForcedKfPts[ost->ForcedKfIndex]) {
    ++ost->ForcedKfIndex;
    return true;
  }
  // The expression is evaluated for every showing, repeats included, so n counts showings.
  if (ost->ForcedKeyframesExpr) {
    double* vars = ost->ForcedKeyframesConst;
    vars[KfT] = ptsTime;
    const double result = ff::av_expr_eval(ost->ForcedKeyframesExpr, vars, nullptr);
    FFLogger().LogFmt(this, llDebug, "force_key_frame: n:%f n_forced:%f prev_forced_n:%f t:%f prev_forced_t:%f -> res:%f",
                      vars[KfN], vars[KfNForced], vars[KfPrevForcedN], vars[KfT], vars[KfPrevForcedT], result);
    const bool forced = result != 0;
    if (forced) {
      vars[KfPrevForcedN] = vars[KfN];
      vars[KfPrevForcedT] = vars[KfT];
      vars[KfNForced] += 1;
    }
    vars[KfN] += 1;
    return forced;
  }
  // In a mode beginning with "source", an input key frame forces a key frame, but only on its
  // first showing.
  return ost->ForcedKeyframes.rfind("source", 0) == 0 && picture->key_frame == 1 && repeat == 0;
}

// Sends one frame, then drains packets until the encoder returns EAGAIN; any other failure,
// AVERROR_EOF included, is fatal. Returns the size of the last packet drained.
int TCustomFFmpeg::EncodeVideoPicture(TOutputFile& of, TOutputStream* ost, AVFrame* picture) {
  AVCodecContext* enc = ost->EncCtx;
  if (ff::avcodec_send_frame(enc, picture) < 0) FatalError("Video encoding failed");

  TPacketPtr packet(ff::av_packet_alloc());
  if (!packet) FatalError("Video encoding failed");
  int frameSize = 0;
  for (;;) {
    const int result = ff::avcodec_receive_packet(enc, packet.get());
    if (result == AVERROR(EAGAIN)) break;
    if (result < 0) FatalError("Video encoding failed");

    if (DebugTs)
      FFLogger().LogFmt(this, llInfo, "encoder -> type:video pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s",
                        TsText(packet->pts).c_str(), TsTimeText(packet->pts, enc->time_base).c_str(),
                        TsText(packet->dts).c_str(), TsTimeText(packet->dts, enc->time_base).c_str());
    // A packet without pts from an encoder that has no delay gets SyncOpts, which DoVideoOut has
    // not yet advanced for this picture.
    if (packet->pts == NoTime && !(enc->codec->capabilities & AV_CODEC_CAP_DELAY)) packet->pts = ost->SyncOpts;
    // Packets leave in the mux time base, which WritePacket expects.
    ff::av_packet_rescale_ts(packet.get(), enc->time_base, ost->MuxTimebase);
    if (DebugTs)
      FFLogger().LogFmt(this, llInfo, "encoder -> type:video pkt_pts:%s pkt_pts_time:%s pkt_dts:%s pkt_dts_time:%s",
                        TsText(packet->pts).c_str(), TsTimeText(packet->pts, ost->MuxTimebase).c_str(),
                        TsText(packet->dts).c_str(), TsTimeText(packet->dts, ost->MuxTimebase).c_str());
    frameSize = packet->size;
    OutputPacket(of, packet.get(), ost, false);
    ff::av_packet_unref(packet.get());
    // Two-pass statistics from the encoder are appended after each packet.
    if (ost->LogFile && enc->stats_out) std::fprintf(ost->LogFile, "%s", enc->stats_out);
  }
  return frameSize;
}

}  // namespace engine
