#include "decoder/decoder_interrupt.h"

#include "engine/custom_decoder.h"
#include "engine/logger.h"

namespace engine {

namespace {

int CheckDecoderInterrupt(TCustomDecoder* decoder) {
  const int64_t start = decoder->OpStart();
  const int timeoutMs = decoder->ReadTimeout();
  if (timeoutMs <= 0 || start == DecoderNoTime) return 0;
  if (ff::av_gettime_relative() - start <= static_cast<int64_t>(timeoutMs) * 1000) return 0;
  // A start of 0 marks a call that was cancelled rather than timed out.
  FFLogger().Log(decoder, llInfo, start == 0 ? "connecting/reading canceled" : "connecting/reading timeout");
  return 1;
}

// The libraries call it from C: nothing may be thrown through it.
int DecoderInterrupt(void* opaque) noexcept {
  try {
    return CheckDecoderInterrupt(static_cast<TCustomDecoder*>(opaque));
  } catch (...) {
    // Only the log line can fail, and only once the time is up anyway.
    return 1;
  }
}

}  // namespace

AVIOInterruptCB DecoderInterruptCallback(TCustomDecoder* decoder) { return {DecoderInterrupt, decoder}; }

}  // namespace engine
