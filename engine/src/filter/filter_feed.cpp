// Feeding decoded frames and end-of-stream marks into the graphs: a graph
// is built once every input knows its format (frames wait in the input's
// queue until then) and rebuilt when an input's format changes.
#include "engine/error_text.h"
#include "engine/logger.h"
#include "filter/filter_internal.h"

namespace engine {

namespace {

// Fills the parameters from the stream header when no frame ever came; the hardware frames
// reference is left untouched.
int ParametersFromCodecpar(TInputFilter* ifilter, const AVCodecParameters* par) {
  ifilter->Format = par->format;
  ifilter->Width = par->width;
  ifilter->Height = par->height;
  ifilter->SampleAspectRatio = par->sample_aspect_ratio;
  ifilter->SampleRate = par->sample_rate;
  return ff::av_channel_layout_copy(&ifilter->ChannelLayout, &par->ch_layout);
}

// True when only one side has a hardware frames context, or both have one backed by different data
// (the buffers' data pointers are compared, not the references).
bool HwFramesChanged(const TInputFilter* ifilter, const AVFrame* frame) {
  if ((ifilter->HwFramesCtx == nullptr) != (frame->hw_frames_ctx == nullptr)) return true;
  return ifilter->HwFramesCtx && ifilter->HwFramesCtx->data != frame->hw_frames_ctx->data;
}

}  // namespace

// The old hardware reference is dropped first; if the layout copy fails, the other fields already
// hold the frame's values.
int TCustomFFmpeg::IfilterParametersFromFrame(TInputFilter* ifilter, const AVFrame* frame) {
  ff::av_buffer_unref(&ifilter->HwFramesCtx);
  ifilter->Format = frame->format;
  ifilter->Width = frame->width;
  ifilter->Height = frame->height;
  ifilter->SampleAspectRatio = frame->sample_aspect_ratio;
  ifilter->SampleRate = frame->sample_rate;
  const int result = ff::av_channel_layout_copy(&ifilter->ChannelLayout, &frame->ch_layout);
  if (result < 0) return result;
  if (frame->hw_frames_ctx) {
    ifilter->HwFramesCtx = ff::av_buffer_ref(frame->hw_frames_ctx);
    if (ifilter->HwFramesCtx == nullptr) return AVERROR(ENOMEM);
  }
  return 0;
}

int TCustomFFmpeg::IfilterSendFrame(TInputFilter* ifilter, AVFrame* frame) {
  TFilterGraph* fg = ifilter->Graph;
  const TInputStream* ist = ifilter->Ist;

  // A format change counts for every type; audio also checks rate and layout, video the size.
  bool needReinit = ifilter->Format != frame->format;
  switch (ist->St->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      needReinit |= ifilter->SampleRate != frame->sample_rate ||
                    ff::av_channel_layout_compare(&ifilter->ChannelLayout, &frame->ch_layout) != 0;
      break;
    case AVMEDIA_TYPE_VIDEO:
      needReinit |= ifilter->Width != frame->width || ifilter->Height != frame->height;
      break;
    default: break;
  }
  // Without ReinitFilters, a built graph ignores parameter changes; only a change of hardware
  // frames still forces a rebuild.
  if (!ist->ReinitFilters && fg->Graph) needReinit = false;
  // A source built for other hardware frames cannot take these at all.
  if (HwFramesChanged(ifilter, frame)) needReinit = true;

  int result = 0;
  if (needReinit) {
    result = IfilterParametersFromFrame(ifilter, frame);
    if (result < 0) return result;
  }

  if (needReinit || fg->Graph == nullptr) {
    if (!HasAllInputFormats(fg)) {
      // Kept until the other inputs know their formats too.
      TFramePtr copy(ff::av_frame_clone(frame));
      if (!copy) return AVERROR(ENOMEM);
      ff::av_frame_unref(frame);
      ifilter->FrameQueue.push_back(std::move(copy));
      return 0;
    }
    // Frames already in the old graph are taken out before it is rebuilt; its end-of-stream is not
    // an error here.
    result = ReapFilters(true);
    if (result < 0 && result != AVERROR_EOF) {
      FFLogger().Log(this, llError, ErrorText("Error while filtering", result));
      return result;
    }
    result = ConfigureFilterGraph(fg);
    if (result < 0) {
      FFLogger().Log(this, llError, "Error reinitializing filters!");
      return result;
    }
  }

  // An AVERROR_EOF result is returned unchanged; SendFrameToFilters treats it as that graph being
  // finished.
  result = ff::av_buffersrc_add_frame_flags(ifilter->Filter, frame, AV_BUFFERSRC_FLAG_PUSH);
  if (result < 0 && result != AVERROR_EOF) FFLogger().Log(this, llError, ErrorText("Error while filtering", result));
  return result;
}

int TCustomFFmpeg::IfilterSendEof(TInputFilter* ifilter, int64_t pts) {
  // Set before anything else, so a graph built later knows this input has ended.
  ifilter->Eof = true;
  if (ifilter->Filter) return ff::av_buffersrc_close(ifilter->Filter, pts, AV_BUFFERSRC_FLAG_PUSH);

  // No graph yet: it may still be built from what the stream header says.
  if (ifilter->Format < 0) {
    const int result = ParametersFromCodecpar(ifilter, ifilter->Ist->St->codecpar);
    if (result < 0) return result;
  }
  // Only audio and video need a known format to build the graph.
  if (ifilter->Format < 0 && (ifilter->Type == AVMEDIA_TYPE_AUDIO || ifilter->Type == AVMEDIA_TYPE_VIDEO)) {
    FFLogger().LogFmt(this, llError, "Cannot determine format of input stream %d:%d after EOF",
                      ifilter->Ist->FileIndex, ifilter->Ist->St->index);
    return AVERROR_INVALIDDATA;
  }
  return 0;
}

// With three filters, the first two each get a new reference in the reused FilterFrame, released
// right after sending; the last gets the caller's frame itself. FilterFrame is allocated once, on
// first need.
int TCustomFFmpeg::SendFrameToFilters(TInputStream* ist, AVFrame* frame) {
  const size_t count = ist->Filters.size();
  for (size_t i = 0; i < count; ++i) {
    // Every filter but the last gets its own reference.
    AVFrame* toSend = frame;
    if (i + 1 < count) {
      if (!ist->FilterFrame) {
        ist->FilterFrame.reset(ff::av_frame_alloc());
        if (!ist->FilterFrame) return AVERROR(ENOMEM);
      }
      const int result = ff::av_frame_ref(ist->FilterFrame.get(), frame);
      if (result < 0) return result;
      toSend = ist->FilterFrame.get();
    }
    int result = IfilterSendFrame(ist->Filters[i], toSend);
    if (toSend != frame) ff::av_frame_unref(toSend);
    if (result == AVERROR_EOF) result = 0;  // that graph is done; the others may not be
    if (result < 0) {
      const std::string text = ErrorText(result);
      ff::av_log(nullptr, AV_LOG_ERROR, "Failed to inject frame into filter network: %s\n", text.c_str());
      return result;
    }
  }
  return 0;
}

int TCustomFFmpeg::SendFilterEof(TInputStream* ist) {
  // Converts the stream's position from microseconds to the stream's time base, rounding to
  // nearest; the int64 minimum and maximum pass unchanged. 1,000,000 µs with a 1/90000 time base
  // gives 90000.
  const int64_t pts = ff::av_rescale_q_rnd(ist->Pts, AV_TIME_BASE_Q, ist->St->time_base,
                                           static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
  for (TInputFilter* ifilter : ist->Filters) {
    const int result = IfilterSendEof(ifilter, pts);
    // Stops at the first failing filter; later ones get no end-of-stream.
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace engine
