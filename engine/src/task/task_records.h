#pragma once
// A task's opened files and streams.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/ff_api.h"
#include "options/dictionary.h"
#include "task/options_context.h"

namespace engine {

struct TInputFile {
  AVFormatContext* Ctx = nullptr;
  int EofReached = 0;
  int Eagain = 0;
  int IstIndex = 0;
  int Loop = 0;
  int64_t Duration = 0;
  AVRational DurationTimeBase{1, 1};
  int64_t InputTsOffset = 0;
  int64_t TsOffset = 0;
  int64_t LastTs = NoTime;
  int64_t StartTime = NoTime;
  int64_t RecordingTime = MaxInt64;
  int NbStreams = 0;
  int RateEmu = 0;
  int AccurateSeek = 0;

  ~TInputFile();
};

struct TInputStream {
  int FileIndex = 0;
  AVStream* St = nullptr;
  int Discard = 1;
  int UserSetDiscard = AVDISCARD_NONE;
  int DecodingNeeded = 0;
  double TsScale = 1.0;
  int Autorotate = 1;
  const AVCodec* Dec = nullptr;
  AVCodecContext* DecCtx = nullptr;
  TDictionary DecoderOpts;
  int ReinitFilters = -1;
  int64_t MinPts = MaxInt64;
  int64_t MaxPts = NoTime;
  int64_t NbSamples = 0;
  AVRational Framerate{0, 0};
  int TopFieldFirst = -1;
  int GuessLayoutMax = 2147483647;
  int FixSubDuration = 0;
  int SubtitleCanvasWidth = 0;
  int SubtitleCanvasHeight = 0;
  uint32_t CodecTag = 0;

  // hardware decoding choice
  int HwaccelId = 0;  // 0 none, 1 automatic, 2 generic (device type by name), 4 QSV
  AVHWDeviceType HwaccelDeviceType = AV_HWDEVICE_TYPE_NONE;
  std::string HwaccelDevice;
  AVPixelFormat HwaccelOutputFormat = AV_PIX_FMT_NONE;

  ~TInputStream();
};

struct TOutputFile {
  AVFormatContext* Ctx = nullptr;
  TDictionary Opts;
  int OstIndex = 0;
  int64_t RecordingTime = MaxInt64;
  int64_t StartTime = NoTime;
  int64_t LimitFileSize = MaxInt64;
  int Shortest = 0;
  int HeaderWritten = 0;

  ~TOutputFile();
};

}  // namespace engine
