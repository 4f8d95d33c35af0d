/*
 * Holds the lifecycle and picture queries of TFFDecoder. CloseFile clears the decoder's own
 * stream, audio and picture state, frees the resampler, codec, filter chain and kept codec
 * options, and only then runs the base close. FileOpened runs after a successful open: it keeps
 * the codec options and reads scaler flags from the options. Every picture query reads the current
 * entry of the picture history and gives a neutral value (null, false, 0, -1 or no-stamp) when
 * nothing is held.
 */
#include "engine/decoder.h"

#include "decoder/decoder_internals.h"
#include "loader/ff_api.h"
#include "options/ff_options.h"
#include "options/option_helpers.h"

namespace engine {

TFFDecoder::TFFDecoder(TFFBaseComponent* owner)
    : TCustomDecoder(owner), F(std::make_unique<TDecoderInternals>()) {
  // The history's byte limit is set from the start, so trimming works before any file is opened.
  F->History.SetLimit(DefaultPictureCacheLimit);
}

TFFDecoder::~TFFDecoder() {
  EndLife();
  // The base destructor only runs its own part of the close.
  TFFDecoder::CloseFile();
}

// Stream indexes go to -1 and the frame rate to 0/0, the states that mean no stream and no rate is
// known.
void TFFDecoder::CloseFile() {
  FSeekStream = -1;
  FCurrentStream = -1;
  FFrameRate = AVRational{0, 0};
  FEndOfStream = false;
  FDraining = false;
  FReadError = 0;
  FLandingDTS = DecoderNoTime;
  ResetPictureState();
  // Unlike a seek, a close also drops the last shown time, since the next file has no relation to
  // it.
  FPreviousPTS = DecoderNoTime;
  ResetAudioState();
  FreeResampler();
  CloseVideoCodec();
  F->FilterGraph.Free();
  F->CodecOptions.Free();
  TCustomDecoder::CloseFile();
}

void TFFDecoder::FreeResampler() {
  // The pointer is cleared even when the free function is not loaded, so no later call reaches a
  // stale resampler.
  if (FResampler && ff::swr_free) ff::swr_free(&FResampler);
  FResampler = nullptr;
}

void TFFDecoder::FileOpened() {
  // The file keeps the codec options it was opened with, for its decoder.
  F->CodecOptions = Options().CodecOpts.Copy();
  // A scaler flags value given with the options sets how pictures are
  // scaled into bitmaps.
  const char* flags = Options().SwsOpts.Get("sws_flags");
  // A value under "sws_flags" takes precedence over one under "flags".
  if (!flags) flags = Options().SwsOpts.Get("flags");
  // A throwaway scaler context lets the library's option parser turn the flags string into its
  // integer value; if parsing fails, the converter keeps its current flags.
  if (flags && ff::sws_alloc_context) {
    SwsContext* scaler = ff::sws_alloc_context();
    int64_t value = 0;
    if (scaler && ff::av_opt_set(scaler, "sws_flags", flags, 0) >= 0 &&
        ff::av_opt_get_int(scaler, "sws_flags", 0, &value) >= 0)
      F->Converter.SetScaleFlags(static_cast<int>(value));
    if (scaler) ff::sws_freeContext(scaler);
  }
}

void TFFDecoder::ResetPictureState() {
  F->History.Clear();
  F->FilterGraph.Free();
  FFramePTS = DecoderNoTime;
}

void TFFDecoder::ResetAudioState() {
  // Puts back the default audio format: two channels, 44100 Hz, signed 16-bit samples.
  FAudioChannels = 2;
  FAudioSampleRate = 44100;
  FAudioSampleFormat = AV_SAMPLE_FMT_S16;
}

void TFFDecoder::CloseVideoCodec() {
  if (FCodecContext && ff::avcodec_free_context) ff::avcodec_free_context(&FCodecContext);
  FCodecContext = nullptr;
  // With no codec open, the codec stream index goes back to -1 as well.
  FCodecStream = -1;
}

int64_t TFFDecoder::FrameDuration() const { return engine::FrameDuration(FFrameRate); }

int64_t TFFDecoder::IoPosition() const {
  AVFormatContext* ctx = FormatContext();
  // Seeking by 0 from SEEK_CUR reports the current byte offset without moving; -1 when there is no
  // context or no I/O layer.
  return ctx && ctx->pb ? ff::avio_seek(ctx->pb, 0, SEEK_CUR) : -1;
}

const AVFrame* TFFDecoder::Picture() const {
  const THeldPicture* picture = F->History.Current();
  return picture ? picture->Frame.get() : nullptr;
}

bool TFFDecoder::PictureReady() const { return Picture() != nullptr; }
bool TFFDecoder::KeyFrame() const { return Picture() && Picture()->key_frame != 0; }
bool TFFDecoder::Interlaced() const { return Picture() && Picture()->interlaced_frame != 0; }
bool TFFDecoder::TopFieldFirst() const { return Picture() && Picture()->top_field_first != 0; }
int TFFDecoder::PictType() const { return Picture() ? Picture()->pict_type : AV_PICTURE_TYPE_NONE; }
int TFFDecoder::PicturePixelFormat() const { return Picture() ? Picture()->format : AV_PIX_FMT_NONE; }
int TFFDecoder::PictureWidth() const { return Picture() ? Picture()->width : 0; }
int TFFDecoder::PictureHeight() const { return Picture() ? Picture()->height : 0; }
int64_t TFFDecoder::PacketDTS() const { return Picture() ? Picture()->pkt_dts : AV_NOPTS_VALUE; }
int64_t TFFDecoder::PacketPTS() const { return Picture() ? Picture()->pts : AV_NOPTS_VALUE; }
int64_t TFFDecoder::PacketPos() const { return Picture() ? Picture()->pkt_pos : -1; }
// The stream index is reported only while a picture is held.
int TFFDecoder::PacketStreamIndex() const { return Picture() ? FCurrentStream : -1; }

void TFFDecoder::SetVideoFilter(const std::string& filters) {
  // The chain is rebuilt for the next picture the library decodes.
  FVideoFilter = filters;
}

size_t TFFDecoder::PictureCacheLimit() const { return F->History.Limit(); }
// A new limit trims at once, but the shown picture and the one before it are always kept.
void TFFDecoder::SetPictureCacheLimit(size_t bytes) { F->History.SetLimit(bytes); }
size_t TFFDecoder::PictureCacheBytes() const { return F->History.Bytes(); }
size_t TFFDecoder::PictureCacheCount() const { return F->History.Count(); }

}  // namespace engine
