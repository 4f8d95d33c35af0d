#include "task/task_records.h"

#include <cstdio>

namespace engine {

TInputFile::~TInputFile() {
  if (Ctx) ff::avformat_close_input(&Ctx);
}

TInputStream::~TInputStream() {
  if (DecCtx) ff::avcodec_free_context(&DecCtx);
  if (PrevSubGot) ff::avsubtitle_free(&PrevSub);
  for (AVSubtitle& sub : SubQueue) ff::avsubtitle_free(&sub);
  ff::av_buffer_unref(&HwFramesCtx);
}

TOutputFile::~TOutputFile() {
  if (Ctx) {
    if (Ctx->oformat && !(Ctx->oformat->flags & AVFMT_NOFILE) && Ctx->pb) ff::avio_closep(&Ctx->pb);
    ff::avformat_free_context(Ctx);
    Ctx = nullptr;
  }
}

TOutputStream::~TOutputStream() {
  if (LogFile) std::fclose(LogFile);
  if (EncCtx) {
    ff::av_freep(&EncCtx->stats_in);  // ours: the library does not free it
    ff::avcodec_free_context(&EncCtx);
  }
  if (RefParams) ff::avcodec_parameters_free(&RefParams);
  if (BsfCtx) ff::av_bsf_free(&BsfCtx);
  if (ForcedKeyframesExpr) ff::av_expr_free(ForcedKeyframesExpr);
}

}  // namespace engine
