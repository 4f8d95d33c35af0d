// Taking the filtered frames out of the buffer sinks and handing them to the
// encoders with their timestamps in the encoder time base.
#include <algorithm>
#include <bit>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/timestamp_text.h"
#include "util/format.h"
#include "util/time_arithmetic.h"

namespace engine {

// Drains every filtered output stream's buffer sink without asking its graph for more frames, and
// passes each frame to DoVideoOut or DoAudioOut. Before the handoff, the frame's pts is moved from
// the sink's time base into the encoder's and made relative to the output file's start. A finer
// fractional copy, syncIpts, goes along to the video path. The stream is initialized on its first
// reap, and its one frame object is reused across calls and unreferenced after each use. Sink
// errors other than EAGAIN and EOF are only logged, so the only failing return is ENOMEM.
int TCustomFFmpeg::ReapFilters(bool flush) {
  for (const auto& stream : OutputStreams) {
    TOutputStream* ost = stream.get();
    // Streams with no filter, or whose graph is not configured yet, have nothing to reap.
    if (ost->Filter == nullptr || ost->Filter->Graph->Graph == nullptr) continue;
    AVFilterContext* sink = ost->Filter->Filter;
    TOutputFile& of = *OutputFiles[ost->FileIndex];
    AVCodecContext* enc = ost->EncCtx;

    if (!ost->Initialized) InitOutputStreamOrFail(ost);

    if (!ost->FilteredFrame) {
      ost->FilteredFrame.reset(ff::av_frame_alloc());
      if (!ost->FilteredFrame) return AVERROR(ENOMEM);
    }
    AVFrame* frame = ost->FilteredFrame.get();

    for (bool more = true; more;) {
      // NO_REQUEST takes only frames already waiting in the sink; EAGAIN means the sink is empty
      // for now and ends this stream's loop.
      const int result = ff::av_buffersink_get_frame_flags(sink, frame, AV_BUFFERSINK_FLAG_NO_REQUEST);
      if (result < 0) {
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
          FFLogger().Log(this, llWarning, ErrorText("Error in av_buffersink_get_frame_flags()", result));
        else if (flush && result == AVERROR_EOF && ff::av_buffersink_get_type(sink) == AVMEDIA_TYPE_VIDEO)
          DoVideoOut(of, ost, nullptr, static_cast<double>(NoTime));  // emits the repeats still owed
        break;
      }
      // A finished stream still has its sink emptied, but its frames are dropped.
      if (ost->Finished) {
        ff::av_frame_unref(frame);
        continue;
      }

      double syncIpts = static_cast<double>(NoTime);
      if (frame->pts != NoTime) {
        const int64_t start = of.StartTime == NoTime ? 0 : of.StartTime;
        const AVRational filterTb = ff::av_buffersink_get_time_base(sink);
        // A finer copy of the encoder time base keeps the fraction of a tick.
        AVRational fineTb = enc->time_base;
        // The extra bits bring the denominator up to about 2^29, with at most 16 added. Example:
        // den 25 has bit width 5, so 29-4=25, which clamps to 16; den 90000 has width 17, which
        // gives 13.
        const int extraBits =
            std::clamp(29 - (static_cast<int>(std::bit_width(static_cast<unsigned>(fineTb.den))) - 1), 0, 16);
        fineTb.den <<= extraBits;
        syncIpts = static_cast<double>(SaturatedSub(SaturatedRescale(frame->pts, filterTb, fineTb),
                                                    SaturatedRescale(start, AV_TIME_BASE_Q, fineTb)));
        // Dividing back gives the timestamp in encoder ticks with the fraction kept; the nudge
        // then moves any nonzero value 2^-17 of a tick further from zero.
        syncIpts /= static_cast<double>(1 << extraBits);
        syncIpts += (syncIpts > 0 ? 1 : syncIpts < 0 ? -1 : 0) * (1.0 / (1 << 17));
        // The integer pts the encoder sees is rescaled separately and rounded to whole encoder
        // ticks.
        frame->pts = SaturatedSub(SaturatedRescale(frame->pts, filterTb, enc->time_base),
                                  SaturatedRescale(start, AV_TIME_BASE_Q, enc->time_base));
      }

      switch (ff::av_buffersink_get_type(sink)) {
        case AVMEDIA_TYPE_VIDEO:
          // The frame's aspect ratio reaches the encoder only when no aspect ratio was set for the
          // stream.
          if (ost->FrameAspectRatio.num == 0) enc->sample_aspect_ratio = frame->sample_aspect_ratio;
          if (DebugTs)
            FFLogger().LogFmt(this, llInfo, "filter -> pts:%s pts_time:%s exact:%f time_base:%d/%d",
                              TsText(frame->pts).c_str(), TsTimeText(frame->pts, enc->time_base).c_str(), syncIpts,
                              enc->time_base.num, enc->time_base.den);
          DoVideoOut(of, ost, frame, syncIpts);
          break;
        case AVMEDIA_TYPE_AUDIO:
          // Without parameter-change support, the encoder cannot take a channel count other than
          // the one it was opened with.
          if (!(enc->codec->capabilities & AV_CODEC_CAP_PARAM_CHANGE) &&
              enc->ch_layout.nb_channels != frame->ch_layout.nb_channels) {
            FFLogger().Log(this, llError,
                           "Audio filter graph output is not normalized and encoder does not support parameter "
                           "changes");
            // Reaped again once the graph has been rebuilt for the encoder.
            more = false;
            break;
          }
          DoAudioOut(of, ost, frame);
          break;
        default:
          FatalError("Never occur");
      }
      // This also runs after the audio mismatch break, so the skipped frame is released before the
      // loop ends.
      ff::av_frame_unref(frame);
    }
  }
  return 0;
}

}  // namespace engine
