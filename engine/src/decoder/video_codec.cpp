#include <exception>

#include "decoder/decoder_internals.h"
#include "engine/decoder.h"
#include "loader/ff_api.h"
#include "options/option_helpers.h"
#include "util/format.h"
#include "util/media_ptr.h"

namespace engine {

AVCodecContext* TFFDecoder::OpenVideoCodec() {
  AVStream* st = FormatContext()->streams[FCurrentStream];
  const AVCodecParameters* par = st->codecpar;
  if (par->width == 0 || par->height == 0) {
    Fail(llError, "frame size of codec is invalid.");
    return nullptr;
  }
  if (FCodecContext && FCodecStream == FCurrentStream) return FCodecContext;
  CloseVideoCodec();

  const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
  if (!codec) {
    Fail(llError, Format("Unsupported codec (id=%d) for input file stream #%d", static_cast<int>(par->codec_id),
                         FCurrentStream));
    return nullptr;
  }
  TDictionary options;
  try {
    options = FilterCodecOptions(F->CodecOptions, par->codec_id, FormatContext(), st, codec);
  } catch (const std::exception& e) {
    Fail(llError, e.what());
    return nullptr;
  }
  TCodecContextPtr context(ff::avcodec_alloc_context3(codec));
  if (!context || ff::avcodec_parameters_to_context(context, par) < 0) {
    Fail(llError, Format("Error while opening codec for input file stream #%d", FCurrentStream));
    return nullptr;
  }
  context->pkt_timebase = st->time_base;
  // Three pictures decoded at once: a seek's run-up to a picture far from
  // its key frame takes about half the time of one thread, and a step forward
  // finds its picture already under way. More threads would only delay the
  // first picture after a seek further. A "threads" option still decides.
  context->thread_count = 3;
  if (ff::avcodec_open2(context, codec, options.Address()) < 0) {
    Fail(llError, Format("Error while opening codec for input file stream #%d", FCurrentStream));
    return nullptr;
  }
  FCodecContext = context.release();
  FCodecStream = FCurrentStream;
  F->SkipFrame = FCodecContext->skip_frame;
  return FCodecContext;
}

}  // namespace engine
