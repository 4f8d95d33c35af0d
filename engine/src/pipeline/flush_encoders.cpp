// The end of the encoding side: streams that never saw a frame are still
// initialised (so their file gets a header), and every audio and video
// encoder gives up the packets it holds.
#include "engine/error_text.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

namespace engine {

namespace {

// A frame that describes the stream's codec parameters, for a graph input
// that never received a frame.
bool FrameFromParameters(const AVCodecParameters* par, AVFrame* frame) {
  frame->format = par->format;
  frame->width = par->width;
  frame->height = par->height;
  frame->sample_aspect_ratio = par->sample_aspect_ratio;
  frame->sample_rate = par->sample_rate;
  return ff::av_channel_layout_copy(&frame->ch_layout, &par->ch_layout) >= 0;
}

}  // namespace

void TCustomFFmpeg::FlushEncoders() {
  for (const auto& stream : OutputStreams) {
    TOutputStream* ost = stream.get();
    if (!ost->EncodingNeeded) continue;
    AVCodecContext* enc = ost->EncCtx;
    TOutputFile& of = *OutputFiles[ost->FileIndex];

    if (!ost->Initialized) {
      FFLogger().LogFmt(this, llWarning, "Finishing stream %d:%d without any data written to it.", ost->FileIndex,
                        ost->Index);
      TFilterGraph* graph = ost->Filter ? ost->Filter->Graph : nullptr;
      if (graph && graph->Graph == nullptr) {
        for (const auto& ifilter : graph->Inputs) {
          if (ifilter->Format >= 0 || ifilter->Ist == nullptr) continue;
          TFramePtr frame(ff::av_frame_alloc());
          if (!frame) FatalError("av_frame_alloc() failed");
          if (FrameFromParameters(ifilter->Ist->St->codecpar, frame.get()))
            IfilterParametersFromFrame(ifilter.get(), frame.get());
        }
        if (!HasAllInputFormats(graph)) continue;
        if (ConfigureFilterGraph(graph) < 0) {
          FFLogger().Log(this, llError, "Error configuring filter graph");
          FatalError("Error configuring filter graph");
        }
        FinishOutputStream(ost);
      }
      InitOutputStreamOrFail(ost);
    }

    const char* kind = enc->codec_type == AVMEDIA_TYPE_AUDIO ? "audio" : "video";
    TPacketPtr packet(ff::av_packet_alloc());
    if (!packet) FatalErrorFmt("%s encoding failed: %s", kind, ErrorText(AVERROR(ENOMEM)).c_str());
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO || enc->codec_type == AVMEDIA_TYPE_VIDEO) {
      int result = ff::avcodec_send_frame(enc, nullptr);
      if (result < 0 && result != AVERROR_EOF)
        FatalErrorFmt("%s encoding failed: %s", kind, ErrorText(result).c_str());
      for (;;) {
        result = ff::avcodec_receive_packet(enc, packet.get());
        if (result < 0 && result != AVERROR_EOF)
          FatalErrorFmt("%s encoding failed: %s", kind, ErrorText(result).c_str());
        if (ost->LogFile && enc->stats_out) std::fprintf(ost->LogFile, "%s", enc->stats_out);
        if (result == AVERROR_EOF) break;
        if (ost->Finished & MuxerFinished) {
          ff::av_packet_unref(packet.get());
          continue;
        }
        ff::av_packet_rescale_ts(packet.get(), enc->time_base, ost->MuxTimebase);
        const int size = packet->size;
        OutputPacket(of, packet.get(), ost, false);
        ff::av_packet_unref(packet.get());
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO && !VstatsFileName.empty()) DoVideoStats(ost, size);
      }
    }
    // An empty packet with eof: drains the bitstream filters.
    OutputPacket(of, packet.get(), ost, true);
  }
}

}  // namespace engine
