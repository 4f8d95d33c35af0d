#pragma once
// A task's opened files and streams.
#include <cstdint>
#include <deque>
#include <functional>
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
class TCustomFFmpegOpt;

// Why an input stream is decoded (bits of TInputStream::DecodingNeeded).
constexpr int DecodingForOst = 1;
constexpr int DecodingForFilter = 2;

// Bits of TOutputStream::Finished.
constexpr int EncoderFinished = 1;
constexpr int MuxerFinished = 2;

struct TInputFile {
  TInputContextPtr Ctx;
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
  int NbStreamsWarn = 0;  // stream indexes already warned about as new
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
  TCodecContextPtr DecCtx;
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

  // --- run time ---------------------------------------------------------------
  TCustomFFmpegOpt* Task = nullptr;  // for the decoder callbacks (opaque -> stream -> task)
  int64_t Start = 0;                 // monotonic clock when the main loop started
  int64_t NextDts = NoTime;
  int64_t Dts = 0;
  int64_t NextPts = NoTime;
  int64_t Pts = 0;
  bool WrapCorrectionDone = false;
  bool SawFirstTs = false;
  int64_t FilterInRescaleDeltaLast = NoTime;
  int64_t PrevPacketPts = NoTime;  // the last audio packet's own time, to see gaps
  // Where the sound sent to the filters so far ends (units of 1/NextSampleRate),
  // counted in samples from the first frame's stamp.
  int64_t NextSamplePts = NoTime;
  int NextSampleRate = 0;
  int64_t CfrNextPts = 0;
  TFramePtr DecodedFrame;
  TFramePtr FilterFrame;
  bool GotOutput = false;
  int64_t HookFrameNumber = 0;  // decoded pictures handed to the input hooks, from 1

  // -fix_sub_duration holds one subtitle back.
  AVSubtitle PrevSub{};
  bool PrevSubGot = false;
  // Subtitles waiting for a filter graph that is not configured yet.
  std::deque<AVSubtitle> SubQueue;
  // DTS of packets sent while draining.
  std::vector<int64_t> DtsBuffer;

  // bitmap subtitles drawn for a video filter input
  TFramePtr Sub2VideoFrame;
  int64_t Sub2VideoLastPts = 0;
  int64_t Sub2VideoEndPts = 0;
  bool Sub2VideoInitialize = false;
  int Sub2VideoW = 0;
  int Sub2VideoH = 0;

  // hardware decoding, once negotiated
  AVPixelFormat HwaccelPixFmt = AV_PIX_FMT_NONE;
  AVPixelFormat HwaccelRetrievedPixFmt = AV_PIX_FMT_NONE;
  AVBufferRef* HwFramesCtx = nullptr;
  std::function<int(AVCodecContext*, AVFrame*, int)> HwaccelGetBuffer;
  std::function<void(AVCodecContext*)> HwaccelUninit;
  std::function<int(AVCodecContext*, AVFrame*)> HwaccelRetrieveData;

  // statistics
  uint64_t DataSize = 0;
  uint64_t NbPackets = 0;
  uint64_t FramesDecoded = 0;
  uint64_t SamplesDecoded = 0;

  ~TInputStream();
};

struct TOutputFile {
  TOutputContextPtr Ctx;
  TDictionary Opts;
  int OstIndex = 0;
  int64_t RecordingTime = MaxInt64;
  int64_t StartTime = NoTime;
  int64_t LimitFileSize = MaxInt64;
  int Shortest = 0;
  int HeaderWritten = 0;
  int FormatFlags = 0;  // the container flags asked for (-fflags, -bitexact)
};

struct TOutputStream {
  int FileIndex = 0;
  int Index = 0;
  int SourceIndex = -1;  // input stream, or -1 (attachment, complex graph output)
  int SyncIndex = -1;    // input stream it keeps in step with
  AVStream* St = nullptr;
  TCodecContextPtr EncCtx;
  const AVCodec* Enc = nullptr;
  bool StreamCopy = false;
  bool EncodingNeeded = false;
  TCodecParametersPtr RefParams;
  AVRational EncTimebase{0, 0};
  int64_t MaxFrames = MaxInt64;
  int CopyInitialNonkeyframes = 0;
  int CopyPriorStart = -1;
  TBsfContextPtr BsfCtx;
  TDictionary EncoderOpts;
  TDictionary SwsDict;
  TDictionary SwrOpts;
  TDictionary ResampleOpts;
  std::string Disposition;
  int MaxMuxingQueueSize = 128;
  std::deque<TPacketPtr> MuxingQueue;
  int64_t LastMuxDts = NoTime;
  TOutputFilter* Filter = nullptr;  // owned by its graph
  int Finished = 0;  // EncoderFinished | MuxerFinished
  std::string AttachmentFileName;

  // --- run time ---------------------------------------------------------------
  bool Initialized = false;
  bool InputsDone = false;
  bool Unavailable = false;
  bool EncoderOpened = false;
  int64_t FrameNumber = 0;
  int64_t SyncOpts = 0;  // next frame index (video) / sample position (audio), encoder time base
  int64_t FirstPts = NoTime;
  AVRational MuxTimebase{0, 1};
  TFramePtr FilteredFrame;
  TFramePtr LastFrame;
  bool LastDropped = false;
  int LastNb0Frames[3] = {0, 0, 0};
  bool IsCfr = false;
  // forced key frames
  int64_t ForcedKfRefPts = NoTime;
  std::vector<int64_t> ForcedKfPts;  // sorted, encoder time base
  size_t ForcedKfIndex = 0;
  TExprPtr ForcedKeyframesExpr;
  double ForcedKeyframesConst[5] = {0, 0, 0, 0, 0};  // n, n_forced, prev_forced_n, prev_forced_t, t
  // statistics
  uint64_t FramesEncoded = 0;
  uint64_t SamplesEncoded = 0;
  uint64_t DataSize = 0;
  uint64_t PacketsWritten = 0;
  int Quality = 0;
  int PictType = 0;
  int64_t Error[4] = {0, 0, 0, 0};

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
  TFilePtr LogFile;  // two-pass statistics being written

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
};

}  // namespace engine
