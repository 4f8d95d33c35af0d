// Bitmap subtitles as a video input of a filter graph (typically overlaid on
// the main picture): each subtitle is drawn on a transparent canvas that is
// pushed into the graph when it starts and replaced by a blank one when it
// ends. Heartbeats from the other streams of the file push the canvas again,
// so that the graph never waits for subtitles while the video piles up.
#include <algorithm>
#include <cstring>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "filter/filter_internal.h"

namespace engine {

namespace {

// A fresh canvas of the decoder's size (or the prepared one), transparent.
int BlankCanvas(TInputStream* ist) {
  AVFrame* frame = ist->Sub2VideoFrame.get();
  ff::av_frame_unref(frame);
  frame->width = ist->DecCtx && ist->DecCtx->width ? ist->DecCtx->width : ist->Sub2VideoW;
  frame->height = ist->DecCtx && ist->DecCtx->height ? ist->DecCtx->height : ist->Sub2VideoH;
  frame->format = AV_PIX_FMT_RGB32;
  const int result = ff::av_frame_get_buffer(frame, 0);
  if (result < 0) return result;
  std::memset(frame->data[0], 0, static_cast<size_t>(frame->height) * frame->linesize[0]);
  return 0;
}

void DrawRect(TCustomFFmpeg& task, AVFrame* canvas, const AVSubtitleRect* rect) {
  if (rect->type != SUBTITLE_BITMAP) {
    FFLogger().Log(&task, llWarning, "sub2video: non-bitmap subtitle");
    return;
  }
  const int64_t right = static_cast<int64_t>(rect->x) + rect->w;
  const int64_t bottom = static_cast<int64_t>(rect->y) + rect->h;
  if (rect->x < 0 || rect->y < 0 || rect->w < 0 || rect->h < 0 || right > canvas->width || bottom > canvas->height) {
    FFLogger().LogFmt(&task, llWarning, "sub2video: rectangle (%d %d %d %d) overflowing %d %d", rect->x, rect->y,
                      rect->w, rect->h, canvas->width, canvas->height);
    return;
  }
  // Palette indices (data[0]) to the palette's 32-bit colours (data[1]).
  const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect->data[1]);
  if (palette == nullptr || rect->data[0] == nullptr) return;
  uint8_t* dstLine = canvas->data[0] + static_cast<ptrdiff_t>(rect->y) * canvas->linesize[0] + rect->x * 4;
  const uint8_t* srcLine = rect->data[0];
  for (int y = 0; y < rect->h; ++y) {
    uint32_t* dst = reinterpret_cast<uint32_t*>(dstLine);
    for (int x = 0; x < rect->w; ++x) dst[x] = palette[srcLine[x]];
    dstLine += canvas->linesize[0];
    srcLine += rect->linesize[0];
  }
}

void PushCanvas(TInputStream* ist, int64_t pts) {
  AVFrame* frame = ist->Sub2VideoFrame.get();
  frame->pts = pts;
  ist->Sub2VideoLastPts = pts;
  if (frame->buf[0] == nullptr) return;  // never drawn: nothing to show
  for (TInputFilter* ifilter : ist->Filters) {
    if (ifilter->Filter == nullptr) continue;
    const int result =
        ff::av_buffersrc_add_frame_flags(ifilter->Filter, frame, AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH);
    if (result < 0 && result != AVERROR_EOF) {
      const std::string text = ErrorText(result);
      ff::av_log(nullptr, AV_LOG_WARNING, "Error while add the frame to buffer source(%s).\n", text.c_str());
    }
  }
}

}  // namespace

namespace filter_internal {

int Sub2VideoPrepare(TCustomFFmpeg& task, TInputStream* ist, TInputFilter* ifilter) {
  // The stream's own size; else the largest picture of the file's videos.
  int width = ist->SubtitleCanvasWidth;
  int height = ist->SubtitleCanvasHeight;
  if (!(width && height) && ist->DecCtx) {
    width = ist->DecCtx->width;
    height = ist->DecCtx->height;
  }
  if (!(width && height)) {
    width = ist->St->codecpar->width;
    height = ist->St->codecpar->height;
  }
  if (!(width && height)) {
    const AVFormatContext* ctx = task.InputFiles.at(ist->FileIndex)->Ctx;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVCodecParameters* par = ctx->streams[i]->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      width = std::max(width, par->width);
      height = std::max(height, par->height);
    }
    if (!(width && height)) {
      width = std::max(width, 720);
      height = std::max(height, 576);
    }
    ff::av_log(nullptr, AV_LOG_INFO, "sub2video: using %dx%d canvas\n", width, height);
  }
  ist->Sub2VideoW = width;
  ist->Sub2VideoH = height;

  ifilter->Width = ist->DecCtx && ist->DecCtx->width ? ist->DecCtx->width : width;
  ifilter->Height = ist->DecCtx && ist->DecCtx->height ? ist->DecCtx->height : height;
  // Each rectangle has its own palette, so the canvas holds true colours.
  ifilter->Format = AV_PIX_FMT_RGB32;

  ist->Sub2VideoFrame.reset(ff::av_frame_alloc());
  if (!ist->Sub2VideoFrame) return AVERROR(ENOMEM);
  ist->Sub2VideoLastPts = NoTime;
  ist->Sub2VideoEndPts = NoTime;
  // The first heartbeat draws the initial blank canvas.
  ist->Sub2VideoInitialize = true;
  return 0;
}

}  // namespace filter_internal

void TCustomFFmpeg::Sub2VideoUpdate(TInputStream* ist, int64_t heartbeatPts, const AVSubtitle* sub) {
  AVFrame* frame = ist->Sub2VideoFrame.get();
  if (frame == nullptr) return;

  int64_t pts;
  int64_t endPts;
  unsigned rectCount = 0;
  if (sub) {
    pts = ff::av_rescale_q(sub->pts + static_cast<int64_t>(sub->start_display_time) * 1000, AV_TIME_BASE_Q,
                           ist->St->time_base);
    endPts = ff::av_rescale_q(sub->pts + static_cast<int64_t>(sub->end_display_time) * 1000, AV_TIME_BASE_Q,
                              ist->St->time_base);
    rectCount = sub->num_rects;
  } else {
    // A blank canvas from the end of the last subtitle on, until the next.
    pts = ist->Sub2VideoInitialize ? heartbeatPts : ist->Sub2VideoEndPts;
    endPts = MaxInt64;
  }
  if (BlankCanvas(ist) < 0) {
    ff::av_log(nullptr, AV_LOG_ERROR, "Impossible to get a blank canvas.\n");
    return;
  }
  for (unsigned i = 0; i < rectCount; ++i) DrawRect(*this, frame, sub->rects[i]);
  PushCanvas(ist, pts);
  ist->Sub2VideoEndPts = endPts;
  ist->Sub2VideoInitialize = false;
}

void TCustomFFmpeg::Sub2VideoHeartbeat(TInputStream* ist, int64_t pts) {
  if (pts == NoTime) return;
  const TInputFile& file = *InputFiles.at(ist->FileIndex);
  const size_t first = static_cast<size_t>(file.IstIndex);
  const size_t end = std::min(InputStreams.size(), first + file.Ctx->nb_streams);
  for (size_t i = first; i < end; ++i) {
    TInputStream* sub = InputStreams[i].get();
    if (sub->FileIndex != ist->FileIndex || !sub->Sub2VideoFrame) continue;
    // The canvas's frames are stamped one tick before the packet, so that
    // the overlay has its picture when the video frame arrives.
    const int64_t pts2 = ff::av_rescale_q(pts, ist->St->time_base, sub->St->time_base) - 1;
    if (pts2 <= sub->Sub2VideoLastPts) continue;
    if (pts2 >= sub->Sub2VideoEndPts || sub->Sub2VideoInitialize) Sub2VideoUpdate(sub, pts2 + 1, nullptr);
    unsigned failedRequests = 0;
    for (const TInputFilter* ifilter : sub->Filters)
      if (ifilter->Filter) failedRequests += ff::av_buffersrc_get_nb_failed_requests(ifilter->Filter);
    if (failedRequests) PushCanvas(sub, pts2);
  }
}

void TCustomFFmpeg::Sub2VideoFlush(TInputStream* ist) {
  if (ist->Sub2VideoFrame && ist->Sub2VideoEndPts != MaxInt64) Sub2VideoUpdate(ist, MaxInt64, nullptr);
  for (TInputFilter* ifilter : ist->Filters) {
    // Replayed when the graph is (re)built.
    ifilter->Eof = true;
    if (ifilter->Filter == nullptr) continue;
    const int result = ff::av_buffersrc_add_frame(ifilter->Filter, nullptr);
    if (result < 0 && result != AVERROR_EOF) ff::av_log(nullptr, AV_LOG_WARNING, "Flush the frame error.\n");
  }
}

}  // namespace engine
