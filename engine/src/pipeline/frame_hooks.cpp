// The application's hooks on decoded and to-be-encoded pictures and audio.
// A video picture is copied into a hook buffer first; the frame hooks see
// (and may change) that copy, the video hooks a bitmap made from it, and
// whatever they changed flows on into the filters or the encoder.
#include <exception>
#include <new>

#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"

namespace engine {

namespace {

// Bytes of the first plane of an audio frame.
int FirstPlaneSize(const AVFrame* frame, AVSampleFormat format, int channels) {
  const int samples = ff::av_sample_fmt_is_planar(format) ? frame->nb_samples : frame->nb_samples * channels;
  return samples * ff::av_get_bytes_per_sample(format);
}

}  // namespace

bool TCustomFFmpeg::CopyToHookBuffer(std::vector<uint8_t>& buffer, TFramePtr& view, const AVFrame* picture,
                                     const char* allocationError) {
  // The picture's own layout: the decoder's or encoder's context may lag a
  // change of size, and copying by it would overrun the planes.
  const AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
  const int size = ff::av_image_get_buffer_size(format, picture->width, picture->height, 1);
  if (size < 0) {
    FFLogger().Log(this, llError, "avpicture_get_size() returns error.");
    return false;
  }
  try {
    if (!view) view.reset(ff::av_frame_alloc());
    if (!view) throw std::bad_alloc();
    if (buffer.size() < static_cast<size_t>(size)) buffer.resize(size);
  } catch (const std::bad_alloc&) {
    FFLogger().Log(this, llError, allocationError);
    return false;
  }

  AVFrame* target = view.get();
  ff::av_frame_unref(target);
  target->format = picture->format;
  target->width = picture->width;
  target->height = picture->height;
  if (ff::av_frame_copy_props(target, picture) < 0 ||
      ff::av_image_fill_arrays(target->data, target->linesize, buffer.data(), format, picture->width, picture->height,
                               1) < 0 ||
      ff::av_image_copy_to_buffer(buffer.data(), size, picture->data, picture->linesize, format, picture->width,
                                  picture->height, 1) < 0) {
    FFLogger().Log(this, llError, allocationError);
    ff::av_frame_unref(target);
    return false;
  }
  return true;
}

bool TCustomFFmpeg::CallVideoHook(TVideoHookReceiver& hook, TFormatConverter& converter, AVFrame* view, int64_t pts,
                                  int frameNumber, bool& bitmapCurrent) {
  bitmapCurrent = false;
  const AVPixelFormat format = static_cast<AVPixelFormat>(view->format);
  if (!converter.FrameToBitmap(view->data, view->linesize, view->height, view->width, format, true)) {
    FFLogger().Log(this, llError, converter.LastError());
    return false;
  }
  bool updateFrame = true;
  bool stopHook = false;
  try {
    hook(this, &converter.Bitmap(), pts, frameNumber, updateFrame, stopHook);
  } catch (const std::exception& e) {
    FFLogger().Log(this, llError, std::string("Error occurs VideoHook event: ") + e.what());
    updateFrame = false;
  } catch (...) {
    FFLogger().Log(this, llError, "Error occurs VideoHook event: unknown exception");
    updateFrame = false;
  }
  bool changed = false;
  if (updateFrame) {
    if (converter.BitmapToFrame(view->data, view->linesize, view->height, view->width, format)) {
      changed = true;
      bitmapCurrent = true;
    } else {
      FFLogger().Log(this, llError, converter.LastError());
      stopHook = true;
    }
  }
  if (stopHook) hook = nullptr;
  return changed;
}

void TCustomFFmpeg::PreProcessVideoFrame(TInputStream* ist, AVFrame* frame) {
  ++ist->HookFrameNumber;
  if (!FrameInputHook && !VideoInputHook) return;
  if (!CopyToHookBuffer(InputHookBuffer, InputHookFrame, frame, "memory malloc error in pre_process_video_frame()."))
    return;

  AVFrame* view = InputHookFrame.get();
  const int64_t pts = ist->Pts;
  const int frameNumber = static_cast<int>(ist->HookFrameNumber);
  bool changed = false;
  if (FrameInputHook) {
    FrameInputHook(this, view, frameNumber, view->format, view->width, view->height, pts);
    changed = true;
  }
  if (VideoInputHook) {
    bool bitmapCurrent = false;
    changed |= CallVideoHook(VideoInputHook, InputConverter, view, pts, frameNumber, bitmapCurrent);
  }
  if (!changed) return;

  // Into the frame's own (now unshared) planes: filters may keep the frame
  // while the hook buffer is reused for the next picture.
  if (ff::av_frame_make_writable(frame) < 0) {
    FFLogger().Log(this, llError, "memory malloc error in pre_process_video_frame().");
    return;
  }
  ff::av_image_copy(frame->data, frame->linesize, const_cast<const uint8_t**>(view->data), view->linesize,
                    static_cast<AVPixelFormat>(view->format), view->width, view->height);
}

AVFrame* TCustomFFmpeg::RunOutputHooks(AVFrame* picture, int64_t pts, int frameNumber) {
  OutputBitmapCurrent = false;
  if (!CopyToHookBuffer(OutputHookBuffer, OutputHookFrame, picture, "hook buf malloc error.")) return picture;
  // Not reference-counted: the encoder takes its own copy of these pixels.
  AVFrame* view = OutputHookFrame.get();
  if (FrameOutputHook) FrameOutputHook(this, view, frameNumber, view->format, view->width, view->height, pts);
  if (VideoOutputHook) CallVideoHook(VideoOutputHook, OutputConverter, view, pts, frameNumber, OutputBitmapCurrent);
  return view;
}

void TCustomFFmpeg::AudioInputHook(TInputStream* ist, AVFrame* frame) {
  if (!AudioInputHookReceiver) return;
  const AVCodecContext* dec = ist->DecCtx;
  const int channels = dec->ch_layout.nb_channels;
  AudioInputHookReceiver(this, ist->Pts, frame, FirstPlaneSize(frame, dec->sample_fmt, channels), dec->sample_rate,
                         channels, dec->sample_fmt);
}

}  // namespace engine
