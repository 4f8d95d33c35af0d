// The bitstream filter chain between a stream's packets and the muxer.
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

namespace engine {

// Copies the stream's codec parameters and time base into the filter chain's input, initialises
// the chain, then copies the chain's output parameters and time base back onto the stream, so the
// muxer sees what the chain produces; with no chain it does nothing and returns 0.
int TCustomFFmpeg::InitOutputBsfs(TOutputStream* ost) {
  AVBSFContext* bsf = ost->BsfCtx;
  if (bsf == nullptr) return 0;

  int result = ff::avcodec_parameters_copy(bsf->par_in, ost->St->codecpar);
  if (result < 0) {
    LastErrorText = "avcodec_parameters_copy() failed";
    return result;
  }
  bsf->time_base_in = ost->St->time_base;

  result = ff::av_bsf_init(bsf);
  if (result < 0) {
    LastErrorText = Format("Error initializing bitstream filter: %s", bsf->filter->name);
    FFLogger().Log(this, llError, LastErrorText);
    return result;
  }

  // The chain may change what the muxer gets (extradata, time base).
  result = ff::avcodec_parameters_copy(ost->St->codecpar, bsf->par_out);
  if (result < 0) {
    LastErrorText = "avcodec_parameters_copy() failed";
    return result;
  }
  ost->St->time_base = bsf->time_base_out;
  return 0;
}

void TCustomFFmpeg::OutputPacket(TOutputFile& of, AVPacket* packet, TOutputStream* ost, bool eof) {
  AVBSFContext* bsf = ost->BsfCtx;
  // Without a filter chain, packets go straight to WritePacket, and an end-of-stream call has
  // nothing to flush.
  if (bsf == nullptr) {
    if (!eof && packet != nullptr) WritePacket(of, packet, ost, false);
    return;
  }

  // Draining needs a packet to receive into even when the caller has none.
  TPacketPtr local;
  if (packet == nullptr) {
    local.reset(ff::av_packet_alloc());
    if (!local) FatalError("Could not allocate a packet.");
    packet = local.get();
  }

  // At eof a null packet is sent, which tells the chain to flush; each packet the chain then hands
  // back is written, and the same packet is reused for every receive.
  int result = ff::av_bsf_send_packet(bsf, eof ? nullptr : packet);
  if (result >= 0) {
    while ((result = ff::av_bsf_receive_packet(bsf, packet)) >= 0) WritePacket(of, packet, ost, false);
    // EAGAIN only means the chain wants more input and AVERROR_EOF that it is fully drained, so
    // neither counts as a failure.
    if (result == AVERROR(EAGAIN)) result = 0;
  }
  if (result < 0 && result != AVERROR_EOF) {
    const std::string text = Format("Error applying bitstream filters to an output packet for stream #%d:%d.",
                                    ost->FileIndex, ost->Index);
    FFLogger().Log(this, llError, text);
    if (ExitOnError) FatalError(text);
  }
}

}  // namespace engine
