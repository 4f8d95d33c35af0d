#pragma once
// Owners for what the engine allocates from the C libraries: frames and
// packets (std::unique_ptr), and codec, format and bitstream-filter
// contexts, codec parameters, parsed expressions and C file streams
// (TOwnedPtr, which reads as the raw pointer the records used to hold).
#include <cstdio>
#include <memory>

#include "loader/ff_api.h"
#include "util/owned_ptr.h"

namespace engine {

struct TFrameDeleter {
  void operator()(AVFrame* frame) const { ff::av_frame_free(&frame); }
};
struct TPacketDeleter {
  void operator()(AVPacket* packet) const { ff::av_packet_free(&packet); }
};

using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;

struct TCodecContextDeleter {
  void operator()(AVCodecContext* ctx) const {
    // stats_in (two-pass statistics read back) is ours: the library leaves
    // it to whoever set it.
    ff::av_freep(&ctx->stats_in);
    ff::avcodec_free_context(&ctx);
  }
};
// An opened input: closed with its I/O.
struct TInputContextDeleter {
  void operator()(AVFormatContext* ctx) const { ff::avformat_close_input(&ctx); }
};
// An output: its file (when the format writes one) closed, then freed.
struct TOutputContextDeleter {
  void operator()(AVFormatContext* ctx) const {
    if (ctx->oformat && !(ctx->oformat->flags & AVFMT_NOFILE) && ctx->pb) ff::avio_closep(&ctx->pb);
    ff::avformat_free_context(ctx);
  }
};
struct TBsfContextDeleter {
  void operator()(AVBSFContext* ctx) const { ff::av_bsf_free(&ctx); }
};
struct TCodecParametersDeleter {
  void operator()(AVCodecParameters* par) const { ff::avcodec_parameters_free(&par); }
};
struct TExprDeleter {
  void operator()(AVExpr* expr) const { ff::av_expr_free(expr); }
};
// Closed without a word: where a failed close must be reported, the owner
// releases the stream and closes it itself.
struct TFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

using TCodecContextPtr = TOwnedPtr<AVCodecContext, TCodecContextDeleter>;
using TInputContextPtr = TOwnedPtr<AVFormatContext, TInputContextDeleter>;
using TOutputContextPtr = TOwnedPtr<AVFormatContext, TOutputContextDeleter>;
using TBsfContextPtr = TOwnedPtr<AVBSFContext, TBsfContextDeleter>;
using TCodecParametersPtr = TOwnedPtr<AVCodecParameters, TCodecParametersDeleter>;
using TExprPtr = TOwnedPtr<AVExpr, TExprDeleter>;
using TFilePtr = TOwnedPtr<FILE, TFileCloser>;

}  // namespace engine
