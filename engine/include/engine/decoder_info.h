#pragma once
// What the media decoder reports about an open file and its streams, and the
// flags of its seek. Numeric fields hold -1 while unknown unless noted.
#include <cstdint>
#include <limits>
#include <string>

namespace engine {

// The libraries' "no time" value (AV_NOPTS_VALUE).
constexpr int64_t DecoderNoTime = std::numeric_limits<int64_t>::min();

struct TFileStreamInfo {
  int64_t StartTime = DecoderNoTime;  // µs, container start; DecoderNoTime when absent
  int64_t Duration = -1;              // µs
  // Duration is only the file's size over a guessed bit rate (AMR, raw AAC,
  // MP3 without a header): the media's length is told by its packets.
  bool DurationFromBitRate = false;
  int64_t BitRate = -1;               // bit/s
  int Year = 0;                       // metadata "year"; 0 when absent or not a number
  int Track = 0;                      // metadata "track"; same rule
  std::string Title;
  std::string Author;
  std::string Copyright;
  std::string Comment;
  std::string Album;
  std::string Genre;
};

struct TAudioStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StartTime = -1;    // stream time base
  int64_t StartTimeUs = -1;  // µs
  int64_t Duration = -1;     // stream time base
  int64_t DurationUs = -1;   // µs
  int64_t BitRate = -1;
  int Channels = -1;
  int SampleRate = -1;
  int SampleFormat = -1;  // the libraries' sample format number
  // Bits each sample carries (a 24-bit FLAC or WAV: 24); 0 when the codec
  // does not keep a depth (the lossy ones decode to floats).
  int BitsPerSample = 0;
};

struct TVideoStreamInfo {
  std::string Language;
  std::string CodecName;
  int64_t StartTime = -1;
  int64_t StartTimeUs = -1;
  int64_t Duration = -1;
  int64_t DurationUs = -1;
  int64_t BitRate = -1;
  int Height = -1;
  int Width = -1;
  float PixelAspect = -1.0f;    // sample aspect ratio as a number
  float DisplayAspect = -1.0f;
  int SampleAspectNum = 0;
  int SampleAspectDen = 1;
  int DisplayAspectNum = 0;
  int DisplayAspectDen = 1;
  int PixelFormat = -1;  // the libraries' pixel format number
  int FrameRateNum = 0;
  int FrameRateDen = 1;
  // Degrees the stored picture is turned clockwise to stand upright (the
  // stream's display matrix), in [0, 360): 90 for a portrait phone clip.
  int Rotation = 0;
  // The libraries' colour property numbers (AVColorTransferCharacteristic,
  // AVColorPrimaries, AVColorSpace); 2 is unspecified.
  int ColorTransfer = 2;
  int ColorPrimaries = 2;
  int ColorSpace = 2;
  // The stream is one still picture attached to the file (a song's cover).
  bool AttachedPicture = false;
  // The pictures are stored as two interlaced fields (TV, DVD, HDV).
  bool Interlaced = false;
};

// Seek flags; the values are the libraries' AVSEEK_FLAG_* bits.
enum TSeekFlag : unsigned {
  sfBackward = 1,  // the nearest key frame at or before the position
  sfByte = 2,      // the position is a byte offset
  sfAny = 4,       // any frame, not only key frames
  sfFrame = 8,     // the position is a frame number
};
using TSeekFlags = unsigned;

}  // namespace engine
