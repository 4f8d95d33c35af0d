// A graph's buffer sources: one per input pad, built for the parameters the
// input filter last saw, followed by the filters the task's options ask for
// (automatic rotation, deinterlacing, audio sync, volume, trimming).
#include <cinttypes>
#include <cmath>

#include "engine/logger.h"
#include "filter/filter_internal.h"
#include "util/format.h"

namespace engine::filter_internal {

namespace {

// Where the input file's recording window starts and how long it lasts, in
// the timestamps the frames carry.
void InputTrimWindow(const TCustomFFmpeg& task, const TInputFile& file, int64_t& start, int64_t& duration) {
  // With CopyTs the frames keep their container timestamps, so the window is shifted by the file's
  // start time plus the container's own start time unless StartAtZero. For example, a StartTime of
  // 5000000 and a container start_time of 1000000 give an offset of 6000000.
  int64_t tsOffset = 0;
  if (task.CopyTs) {
    tsOffset = file.StartTime == NoTime ? 0 : file.StartTime;
    if (!task.StartAtZero && file.Ctx->start_time != NoTime) tsOffset += file.Ctx->start_time;
  }
  // A trim start is set only when a start time was given and the seek is accurate. Without CopyTs
  // the offset stays 0, so the window begins at timestamp 0.
  start = (file.StartTime == NoTime || !file.AccurateSeek) ? NoTime : tsOffset;
  duration = file.RecordingTime;
}

// The angle the picture must be turned clockwise to stand upright, in
// [0, 360) up to a small tolerance below 0.
double DisplayRotation(const AVStream* st) {
  const uint8_t* matrix = ff::av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  double theta = 0;
  // av_display_rotation_get reports a counterclockwise angle, so negating it gives the clockwise
  // turn.
  if (matrix != nullptr) theta = -ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  if (std::isnan(theta)) theta = 0;  // a degenerate matrix has no angle
  // Wraps the angle into range. -90 gives floor(-0.2475) = -1, so the result is 270. 359.5 gives
  // floor(1.0011) = 1, so the result is -0.5. This is the small tolerance below 0.
  theta -= 360 * std::floor(theta / 360 + 0.0025);
  // A warning is logged only when the angle is more than 2 degrees from a multiple of 90.
  if (std::fabs(theta - 90 * std::round(theta / 90)) > 2)
    ff::av_log(nullptr, AV_LOG_WARNING,
               "Odd rotation angle. The picture is turned by %f degrees with the generic rotate filter, which "
               "keeps the frame size and may cut the corners off.\n",
               theta);
  return theta;
}

int InsertRotation(AVFilterGraph* graph, const AVStream* st, AVFilterContext** last, int* pad) {
  const double theta = DisplayRotation(st);
  int result = 0;
  // Only angles within 1 degree of 90, 180 or 270 get the lossless transforms. An angle such as
  // 91.5 falls through to the generic rotate filter without a warning. Angles within 1 degree of 0
  // add no filter at all.
  if (std::fabs(theta - 90) < 1.0) {
    result = InsertFilter(graph, last, pad, "transpose", "clock");
  } else if (std::fabs(theta - 180) < 1.0) {
    // A turn of 180 degrees is two flips. The second flip is skipped if the first one fails.
    result = InsertFilter(graph, last, pad, "hflip", "");
    if (result >= 0) result = InsertFilter(graph, last, pad, "vflip", "");
  } else if (std::fabs(theta - 270) < 1.0) {
    result = InsertFilter(graph, last, pad, "transpose", "cclock");
  } else if (std::fabs(theta) > 1.0) {
    // The rotate filter takes radians, so the angle is passed as an expression it evaluates.
    result = InsertFilter(graph, last, pad, "rotate", Format("%f*PI/180", theta));
  }
  return result;
}

}  // namespace

int ConfigureInputFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in) {
  const TInputStream* ist = ifilter->Ist;
  if (ist->Dec == nullptr) {
    FFLogger().LogFmt(&task, llError, "No decoder for stream #%d:%d, filtering impossible", ist->FileIndex,
                      ist->St->index);
    return AVERROR_DECODER_NOT_FOUND;
  }
  // The type of the graph pad picks the path, not the stream's type. A subtitle stream feeding a
  // video pad takes the video path.
  switch (ff::avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO: return ConfigureInputVideoFilter(task, fg, ifilter, in);
    case AVMEDIA_TYPE_AUDIO: return ConfigureInputAudioFilter(task, fg, ifilter, in);
    default: task.FatalError("Never occur");
  }
}

int ConfigureInputVideoFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in) {
  TInputStream* ist = ifilter->Ist;
  const TInputFile& file = *task.InputFiles.at(ist->FileIndex);
  const AVMediaType streamType = ist->St->codecpar->codec_type;
  // Only audio is refused here. Subtitle streams continue and are prepared as video further down.
  if (streamType == AVMEDIA_TYPE_AUDIO) {
    FFLogger().Log(&task, llError, "Cannot connect video filter to audio input");
    return AVERROR(EINVAL);
  }

  // A forced frame rate also sets the time base to its inverse. For example, 25/1 gives a time
  // base of 1/25.
  const bool forcedRate = ist->Framerate.num != 0 && ist->Framerate.den != 0;
  const AVRational timeBase = forcedRate ? av_inv_q(ist->Framerate) : ist->St->time_base;
  const AVRational frameRate = forcedRate ? ist->Framerate : ff::av_guess_frame_rate(file.Ctx, ist->St, nullptr);

  int result = 0;
  if (streamType == AVMEDIA_TYPE_SUBTITLE) {
    result = Sub2VideoPrepare(task, ist, ifilter);
    if (result < 0) return result;
  }
  AVRational sar = ifilter->SampleAspectRatio;
  // A zero denominator is replaced with 0/1, meaning the aspect ratio is unknown.
  if (sar.den == 0) sar = av_make_q(0, 1);

  std::string args =
      Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", ifilter->Width, ifilter->Height,
             ifilter->Format, timeBase.num, timeBase.den, sar.num, sar.den);
  // frame_rate is passed only when both of its terms are nonzero.
  if (frameRate.num != 0 && frameRate.den != 0) args += Format(":frame_rate=%d/%d", frameRate.num, frameRate.den);
  const std::string name = Format("graph %d input from stream %d:%d", fg->Index, ist->FileIndex, ist->St->index);
  result = ff::avfilter_graph_create_filter(&ifilter->Filter, ff::avfilter_get_by_name("buffer"), name.c_str(),
                                            args.c_str(), nullptr, fg->Graph);
  if (result < 0) return result;

  // The hardware frames context is not part of the argument string. It is set through parameters
  // once the source exists.
  AVBufferSrcParameters* params = ff::av_buffersrc_parameters_alloc();
  if (params == nullptr) return AVERROR(ENOMEM);
  params->hw_frames_ctx = ifilter->HwFramesCtx;  // the source takes its own reference
  result = ff::av_buffersrc_parameters_set(ifilter->Filter, params);
  ff::av_free(params);
  if (result < 0) return result;

  // last and pad track the end of the chain. Each insert links its filter after them and advances
  // them. The chain is: rotation, deinterlacing, trim, then the graph's own input pad.
  AVFilterContext* last = ifilter->Filter;
  int pad = 0;
  if (ist->Autorotate) {
    result = InsertRotation(fg->Graph, ist->St, &last, &pad);
    if (result < 0) return result;
  }
  if (task.DoDeinterlace) {
    result = LinkNewFilter(fg->Graph, &last, &pad, "yadif",
                           Format("deinterlace_in_%d_%d", ist->FileIndex, ist->St->index), "");
    if (result < 0) return result;
  }

  int64_t start = NoTime;
  int64_t duration = MaxInt64;
  InputTrimWindow(task, file, start, duration);
  // InsertTrim receives the window computed for this input file.
  result = InsertTrim(fg->Graph, &last, &pad, Format("trim_in_%d_%d", ist->FileIndex, ist->St->index), duration,
                      start);
  if (result < 0) return result;

  return ff::avfilter_link(last, pad, in->filter_ctx, in->pad_idx);
}

int ConfigureInputAudioFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in) {
  const TInputStream* ist = ifilter->Ist;
  const TInputFile& file = *task.InputFiles.at(ist->FileIndex);
  if (ist->St->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
    FFLogger().Log(&task, llError, "Cannot connect audio filter to non audio input");
    return AVERROR(EINVAL);
  }

  const char* sampleFormat = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(ifilter->Format));
  // The time base is one sample. For example, a rate of 48000 gives 1/48000.
  std::string args = Format("time_base=%d/%d:sample_rate=%d:sample_fmt=%s", 1, ifilter->SampleRate,
                            ifilter->SampleRate, sampleFormat ? sampleFormat : "none");
  // A native layout is passed as its hex mask. Any other order passes only the channel count.
  if (ifilter->ChannelLayout.order == AV_CHANNEL_ORDER_NATIVE)
    args += Format(":channel_layout=0x%" PRIx64, ifilter->ChannelLayout.u.mask);
  else
    args += Format(":channels=%d", ifilter->ChannelLayout.nb_channels);
  const std::string name = Format("graph_%d_in_%d_%d", fg->Index, ist->FileIndex, ist->St->index);
  int result = ff::avfilter_graph_create_filter(&ifilter->Filter, ff::avfilter_get_by_name("abuffer"), name.c_str(),
                                                args.c_str(), nullptr, fg->Graph);
  if (result < 0) return result;

  AVFilterContext* last = ifilter->Filter;
  int pad = 0;
  // Each inserted filter is named from the graph index, the filter name and the stream, so names
  // stay distinct within the graph. Each insert extends the chain from last and pad.
  const auto insert = [&](const char* filterName, const std::string& filterArgs) {
    return LinkNewFilter(fg->Graph, &last, &pad, filterName,
                         Format("graph_%d_%s_in_%d_%d", fg->Index, filterName, ist->FileIndex, ist->St->index),
                         filterArgs);
  };

  if (task.AudioSyncMethod > 0) {
    std::string syncArgs = Format("async=%d", task.AudioSyncMethod);
    // The drift threshold is passed only when it differs from 0.1.
    if (task.AudioDriftThreshold != 0.1f) syncArgs += Format(":min_hard_comp=%f", task.AudioDriftThreshold);
    // Only a new graph may move the first sample to zero; a rebuilt one
    // continues where the last left off.
    if (!fg->Reconfiguration) syncArgs += ":first_pts=0";
    FFLogger().LogFmt(&task, llInfo, "%s is forwarded to lavfi similarly to -af %s=%s.", "-async", "aresample",
                      syncArgs.c_str());
    result = insert("aresample", syncArgs);
    if (result < 0) return result;
  }
  if (task.AudioVolume != 256) {
    FFLogger().Log(&task, llWarning, "-vol has been deprecated. Use the volume audio filter instead.");
    // 256 means unchanged volume. For example, 512 becomes the factor 2.000000.
    const std::string volumeArgs = Format("%f", task.AudioVolume / 256.0);
    FFLogger().LogFmt(&task, llInfo, "%s is forwarded to lavfi similarly to -af %s=%s", "-vol", "volume",
                      volumeArgs.c_str());
    result = insert("volume", volumeArgs);
    if (result < 0) return result;
  }

  int64_t start = NoTime;
  int64_t duration = MaxInt64;
  InputTrimWindow(task, file, start, duration);
  result = InsertTrim(fg->Graph, &last, &pad, Format("trim for input stream %d:%d", ist->FileIndex, ist->St->index),
                      duration, start);
  if (result < 0) return result;

  // The end of the chain (the trim, or an earlier filter) feeds the pad the graph left open for
  // this input.
  return ff::avfilter_link(last, pad, in->filter_ctx, in->pad_idx);
}

}  // namespace engine::filter_internal
