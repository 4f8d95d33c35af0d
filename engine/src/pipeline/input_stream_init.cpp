// Opening the decoder of one input stream at the start of a run.
#include "engine/error_text.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

namespace engine {

namespace {

// Marks the decoder callbacks as safe to call from the decoder's threads, so
// frame threading does not serialise every buffer request. The field is gone
// from later library generations, where this is always assumed.
void MarkCallbacksThreadSafe([[maybe_unused]] AVCodecContext* ctx) {
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ctx->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

}  // namespace

int TCustomFFmpeg::InitInputStream(int index, std::string& error) {
  TInputStream* ist = InputStreams[index].get();
  ist->Task = this;

  if (ist->DecodingNeeded) {
    const AVCodec* codec = ist->Dec;
    if (codec == nullptr) {
      error = Format("Decoder (codec %s) not found for input stream #%d:%d",
                     ff::avcodec_get_name(ist->St->codecpar->codec_id), ist->FileIndex, ist->St->index);
      return AVERROR(EINVAL);
    }

    AVCodecContext* ctx = ist->DecCtx;
    ctx->opaque = ist;
    ctx->get_format = &TCustomFFmpeg::GetFormat;
    ctx->get_buffer2 = &TCustomFFmpeg::GetBuffer;
    MarkCallbacksThreadSafe(ctx);
    // Frames are always reference counted by this library generation; the
    // option that asked for it no longer exists and would be left unused.

    if (ctx->codec_id == AV_CODEC_ID_DVB_SUBTITLE && (ist->DecodingNeeded & DecodingForOst)) {
      ist->DecoderOpts.Set("compute_edt", "1", AV_DICT_DONT_OVERWRITE);
      if (ist->DecodingNeeded & DecodingForFilter)
        FFLogger().Log(this, llWarning,
                       "Warning using DVB subtitles for filtering and output at the same time is not fully "
                       "supported, also see -compute_edt [0|1]");
    }

    // Text subtitles always decode to ASS in this library generation; its
    // "sub_text_format" option only remains to warn that it does nothing.
    ctx->pkt_timebase = ist->St->time_base;

    if (ist->DecoderOpts.Get("threads") == nullptr) ist->DecoderOpts.Set("threads", "auto");
    // A cover picture is a single frame: threads would only add latency.
    if (ist->St->disposition & AV_DISPOSITION_ATTACHED_PIC) ist->DecoderOpts.Set("threads", "1");

    int ret = HwDeviceSetupForDecode(ist);
    if (ret < 0) {
      error = ErrorText(Format("Device setup failed for decoder on input stream #%d:%d ", ist->FileIndex,
                               ist->St->index),
                        ret);
      return ret;
    }

    ret = ff::avcodec_open2(ctx, codec, ist->DecoderOpts.Address());
    if (ret < 0) {
      if (ret == AVERROR_EXPERIMENTAL) AbortCodecExperimental();
      error = ErrorText(Format("Error while opening decoder for input stream #%d:%d ", ist->FileIndex,
                               ist->St->index),
                        ret);
      return ret;
    }
    RegisterDecoder(ist);

    // Opening took every option the decoder knows; what is left is unknown.
    if (const AVDictionaryEntry* left = ist->DecoderOpts.Next(nullptr)) {
      if (StrictOptions) FatalErrorFmt("Option %s not found.", left->key);
      LastErrorText = Format("Option %s not found.", left->key);
    }
  }

  ist->NextPts = NoTime;
  ist->NextDts = NoTime;
  return 0;
}

}  // namespace engine
