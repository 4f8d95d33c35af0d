#pragma once
// Brings encoded audio frames into the audio player's format (interleaved
// signed 16-bit samples at the player's rate and channel count), through a
// resampler that is made on first need and kept while the frames' format
// stays the same. Used by the run thread only.
#include <cstdint>

#include "loader/ff_api.h"

namespace engine {

class TObject;

// The format the player is opened with.
struct TPlayerAudioFormat {
  int Rate = 0;
  int Channels = 0;
  AVSampleFormat Format = AV_SAMPLE_FMT_S16;
};

class TPlayerAudioConverter {
public:
  // logSender: the task the messages are logged for.
  explicit TPlayerAudioConverter(TObject* logSender);
  ~TPlayerAudioConverter();
  TPlayerAudioConverter(const TPlayerAudioConverter&) = delete;
  TPlayerAudioConverter& operator=(const TPlayerAudioConverter&) = delete;

  // Frees the resampler and forgets the input format it was made for.
  void SetPlayerFormat(const TPlayerAudioFormat& format);
  const TPlayerAudioFormat& PlayerFormat() const { return FPlayer; }

  // The frame's samples in the player's format: data points at them (the
  // frame's own plane when no conversion is needed, else an internal buffer
  // valid until the next call); the result is their size in bytes, or a
  // negative error code. fallbackRate stands in for a frame without a rate.
  int ConvertForPlayer(const AVFrame* frame, int fallbackRate, const uint8_t*& data);

  bool HasResampler() const { return FResampler != nullptr; }

private:
  void FreeResampler();
  bool CreateResampler();

  TObject* FLogSender;
  TPlayerAudioFormat FPlayer;
  AVChannelLayout FPlayerLayout{};
  // The input format the resampler was made for; channels -1: none yet.
  int FInRate = 0;
  int FInChannels = -1;
  AVChannelLayout FInLayout{};
  AVSampleFormat FInFormat = AV_SAMPLE_FMT_NONE;
  SwrContext* FResampler = nullptr;
  uint8_t* FBuffer = nullptr;
  unsigned FBufferSize = 0;
};

}  // namespace engine
