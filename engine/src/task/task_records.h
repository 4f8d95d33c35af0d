#pragma once
// A task's opened files and streams.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "loader/ff_api.h"
#include "options/dictionary.h"
#include "task/options_context.h"
#include "util/media_ptr.h"

namespace engine {

struct TInputFilter;
struct TOutputFilter;

// Why an input stream is decoded (bits of TInputStream::DecodingNeeded).
constexpr int DecodingForOst = 1;
constexpr int DecodingForFilter = 2;

// Bits of TOutputStream::Finished.
constexpr int EncoderFinished = 1;
constexpr int MuxerFinished = 2;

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

  // The filter graph inputs this stream feeds (owned by their graphs).
  std::vector<TInputFilter*> Filters;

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
  int FormatFlags = 0;  // the container flags asked for (-fflags, -bitexact)

  ~TOutputFile();
};

struct TOutputStream {
  int FileIndex = 0;
  int Index = 0;
  int SourceIndex = -1;  // input stream, or -1 (attachment, complex graph output)
  int SyncIndex = -1;    // input stream it keeps in step with
  AVStream* St = nullptr;
  AVCodecContext* EncCtx = nullptr;
  const AVCodec* Enc = nullptr;
  bool StreamCopy = false;
  bool EncodingNeeded = false;
  AVCodecParameters* RefParams = nullptr;
  AVRational EncTimebase{0, 0};
  int64_t MaxFrames = MaxInt64;
  int CopyInitialNonkeyframes = 0;
  int CopyPriorStart = -1;
  AVBSFContext* BsfCtx = nullptr;
  TDictionary EncoderOpts;
  TDictionary SwsDict;
  TDictionary SwrOpts;
  TDictionary ResampleOpts;
  std::string Disposition;
  int MaxMuxingQueueSize = 128;
  std::deque<TPacketPtr> MuxingQueue;
  int64_t LastMuxDts = NoTime;
  TOutputFilter* Filter = nullptr;  // owned by its graph
  int Finished = 0;
  std::string AttachmentFileName;

  // video
  AVRational FrameRate{0, 0};
  int ForceFps = 0;
  AVRational FrameAspectRatio{0, 0};
  int TopFieldFirst = -1;
  std::string ForcedKeyframes;
  bool RotateOverridden = false;
  double RotateOverrideValue = 0;
  bool KeepPixFmt = false;
  std::string LogFilePrefix;
  FILE* LogFile = nullptr;  // two-pass statistics being written

  // video and audio
  std::string AvFilter;       // the filter text the stream's graph is built from
  std::string Filters;        // -filter text as given (empty when not given)
  std::string FiltersScript;  // -filter_script file as given
  bool FilterScript = false;

  // audio
  std::vector<int> AudioChannelsMap;
  std::string Apad;

  TOutputStream() = default;
  TOutputStream(const TOutputStream&) = delete;
  TOutputStream& operator=(const TOutputStream&) = delete;
  ~TOutputStream();
};

}  // namespace engine
