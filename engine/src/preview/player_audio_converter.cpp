/*
 * Turns audio frames into the player's sample format, rate and channel layout. SetPlayerFormat
 * records the target and forgets the input. ConvertForPlayer notes each frame's input format and
 * passes the frame's own plane through when it already matches. Otherwise it creates a swr
 * resampler once and converts into a reused buffer. A change in the input format frees the
 * resampler, so the next conversion makes a new one.
 */
#include "preview/player_audio_converter.h"

#include "engine/error_text.h"
#include "engine/logger.h"

namespace engine {

namespace {

// Unknown formats give null from av_get_sample_fmt_name; the log gets "none" instead.
const char* SampleFormatName(AVSampleFormat format) {
  const char* name = ff::av_get_sample_fmt_name(format);
  return name ? name : "none";
}

}  // namespace

TPlayerAudioConverter::TPlayerAudioConverter(TObject* logSender) : FLogSender(logSender) {}

TPlayerAudioConverter::~TPlayerAudioConverter() {
  FreeResampler();
  ff::av_channel_layout_uninit(&FPlayerLayout);
  ff::av_channel_layout_uninit(&FInLayout);
  ff::av_freep(&FBuffer);
}

void TPlayerAudioConverter::FreeResampler() {
  if (FResampler) ff::swr_free(&FResampler);
}

void TPlayerAudioConverter::SetPlayerFormat(const TPlayerAudioFormat& format) {
  FreeResampler();
  // -1 marks no input yet, so the next frame counts as a format change.
  FInChannels = -1;
  FPlayer = format;
  ff::av_channel_layout_uninit(&FPlayerLayout);
  ff::av_channel_layout_default(&FPlayerLayout, format.Channels);
}

bool TPlayerAudioConverter::CreateResampler() {
  SwrContext* resampler = nullptr;
  const int result = ff::swr_alloc_set_opts2(&resampler, &FPlayerLayout, FPlayer.Format, FPlayer.Rate, &FInLayout,
                                             FInFormat, FInRate, 0, nullptr);
  if (result < 0 || resampler == nullptr || ff::swr_init(resampler) < 0) {
    FFLogger().Log(FLogSender, llFatal, "swr_init() failed");
    // Frees a half-made context; FResampler stays null, so every later frame tries again.
    ff::swr_free(&resampler);
    return false;
  }
  FResampler = resampler;
  return true;
}

int TPlayerAudioConverter::ConvertForPlayer(const AVFrame* frame, int fallbackRate, const uint8_t*& data) {
  data = nullptr;
  const int channels = frame->ch_layout.nb_channels;
  const int rate = frame->sample_rate > 0 ? frame->sample_rate : fallbackRate;
  const auto format = static_cast<AVSampleFormat>(frame->format);
  // A layout that does not describe the frame's channels gives way to the
  // usual one for that many channels.
  AVChannelLayout layout{};
  if (frame->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && ff::av_channel_layout_check(&frame->ch_layout))
    ff::av_channel_layout_copy(&layout, &frame->ch_layout);
  else
    ff::av_channel_layout_default(&layout, channels);

  if (rate != FInRate || channels != FInChannels || format != FInFormat ||
      ff::av_channel_layout_compare(&layout, &FInLayout) != 0) {
    // Any change drops the resampler, so one matching the new input is created further down.
    if (FInChannels != -1) FreeResampler();
    FInRate = rate;
    FInChannels = channels;
    FInFormat = format;
    ff::av_channel_layout_uninit(&FInLayout);
    ff::av_channel_layout_copy(&FInLayout, &layout);
  }
  ff::av_channel_layout_uninit(&layout);

  const int bytesPerSample = ff::av_get_bytes_per_sample(FPlayer.Format);
  if (FInRate == FPlayer.Rate && FInChannels == FPlayer.Channels && FInFormat == FPlayer.Format &&
      ff::av_channel_layout_compare(&FInLayout, &FPlayerLayout) == 0) {
    // The plane's line size may include padding: count the samples instead.
    data = frame->data[0];
    // Example: 1024 stereo 16-bit samples give 1024 * 2 * 2 = 4096 bytes.
    return frame->nb_samples * FInChannels * bytesPerSample;
  }

  if (FResampler == nullptr) {
    const bool created = CreateResampler();
    if (!created) {
      FFLogger().LogFmt(FLogSender, llError, "Can not resample %d Hz %s %d channels to %d Hz %s %d channels", FInRate,
                        SampleFormatName(FInFormat), FInChannels, FPlayer.Rate, SampleFormatName(FPlayer.Format),
                        FPlayer.Channels);
      return -1;
    }
    FFLogger().LogFmt(FLogSender, llInfo, "need resample %d Hz %s %d channels to %d Hz %s %d channels", FInRate,
                      SampleFormatName(FInFormat), FInChannels, FPlayer.Rate, SampleFormatName(FPlayer.Format),
                      FPlayer.Channels);
  }

  // Estimated output samples plus 256 of headroom for samples the resampler holds back; 1024
  // samples from 44100 to 48000 Hz give 1114 + 256 = 1370.
  const int64_t capacity = int64_t(frame->nb_samples) * FPlayer.Rate / FInRate + 256;
  const int bytes = ff::av_samples_get_buffer_size(nullptr, FPlayer.Channels, int(capacity), FPlayer.Format, 1);
  // av_fast_malloc reallocates only when the buffer must grow, so it is reused across frames.
  if (bytes > 0) ff::av_fast_malloc(&FBuffer, &FBufferSize, size_t(bytes));
  if (bytes <= 0 || FBuffer == nullptr) {
    FFLogger().Log(FLogSender, llError, "av_fast_malloc() failed");
    return AVERROR(ENOMEM);
  }
  uint8_t* out[1] = {FBuffer};
  // extended_data covers every plane of a planar input.
  const int samples = ff::swr_convert(FResampler, out, int(capacity),
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (samples < 0) {
    FFLogger().Log(FLogSender, llError, ErrorText("swr_convert() failed", samples));
    return samples;
  }
  // A full buffer may mean samples were left inside the resampler; reinitialising starts it
  // afresh, and if that fails it is freed so the next frame makes a new one.
  if (samples == capacity) {
    FFLogger().Log(FLogSender, llError, "warning: audio buffer is probably too small");
    if (ff::swr_init(FResampler) < 0) FreeResampler();
  }
  data = FBuffer;
  return samples * FPlayer.Channels * bytesPerSample;
}

}  // namespace engine
