// The end state of output streams: encoder finished, muxer finished.
#include <algorithm>

#include "pipeline/custom_ffmpeg.h"

namespace engine {

void TCustomFFmpeg::CloseOutputStream(TOutputStream* ost) {
  ost->Finished |= EncoderFinished;
  TOutputFile& of = *OutputFiles[ost->FileIndex];
  if (!of.Shortest) return;

  // -shortest: the file ends where this stream ended.
  int64_t end = NoTime;
  if (ost->StreamCopy) {
    // A copy counts packets, not time: its last muxed DTS tells where it is.
    if (ost->LastMuxDts != NoTime && ost->St->time_base.num > 0 && ost->St->time_base.den > 0)
      end = ff::av_rescale_q(ost->LastMuxDts, ost->St->time_base, AV_TIME_BASE_Q);
  } else if (ost->EncCtx != nullptr && ost->EncCtx->time_base.num > 0 && ost->EncCtx->time_base.den > 0) {
    const int64_t first = ost->FirstPts == NoTime ? 0 : ost->FirstPts;
    end = ff::av_rescale_q(ost->SyncOpts - first, ost->EncCtx->time_base, AV_TIME_BASE_Q);
  }
  if (end != NoTime) of.RecordingTime = std::min(of.RecordingTime, end);
}

void TCustomFFmpeg::FinishOutputStream(TOutputStream* ost) {
  const int both = EncoderFinished | MuxerFinished;
  ost->Finished = both;
  const TOutputFile& of = *OutputFiles[ost->FileIndex];
  if (!of.Shortest) return;
  for (const auto& other : OutputStreams)
    if (other->FileIndex == ost->FileIndex) other->Finished = both;
}

void TCustomFFmpeg::CloseAllOutputStreams(TOutputStream* ost, int thisStream, int others) {
  for (const auto& stream : OutputStreams) {
    if (stream.get() == ost)
      stream->Finished |= thisStream;
    else
      stream->Finished |= others;
  }
}

}  // namespace engine
