#pragma once
// Task layer 2: running a prepared task from the first packet to the last
// trailer. The run body (RunTranscode) reads inputs, decodes, filters,
// encodes or copies, and muxes, always serving the output that lags most.
//
// The members are grouped by concern; each group lives in its own source
// files (named in the group's heading).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "convert/format_converter.h"
#include "engine/bitmap.h"
#include "engine/manual_reset_event.h"
#include "preview/audio_preview.h"
#include "task/ffmpeg_opt.h"

namespace engine {

class TCustomFFmpeg;
class TPreviewer;

// Receives a preview picture: the bitmap (valid during the call only), the
// frame number and the PTS in microseconds. Called on the run's thread.
using TPreviewBitmapReceiver =
    std::function<void(TCustomFFmpeg* task, TBitmap* bitmap, int frameNumber, int64_t pts)>;

// Receivers the component assigns (all called on the run's thread).
// Video hooks: the picture as a bitmap; the receiver may clear updateFrame
// (the picture stays as it was) or set stopHook (no more calls this task).
using TVideoHookReceiver = std::function<void(TCustomFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber,
                                              bool& updateFrame, bool& stopHook)>;
// Frame hooks: the picture itself, which the receiver may change in place.
using TFrameHookReceiver = std::function<void(TCustomFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt,
                                              int width, int height, int64_t pts)>;
using TAudioHookReceiver = std::function<void(TCustomFFmpeg* task, int64_t pts, AVFrame* frame, int size,
                                              int sampleRate, int channels, AVSampleFormat sampleFormat)>;
using TProgressReceiver =
    std::function<void(TCustomFFmpeg* task, int fileIndex, int currentFrame, int currentFps, float quality,
                       double bitRate, int64_t currentSize, int64_t currentDuration, int64_t totalDuration)>;

// Video sync methods (the vsync option's values).
constexpr int VsyncAuto = -1;
constexpr int VsyncPassthrough = 0;
constexpr int VsyncCfr = 1;
constexpr int VsyncVfr = 2;
constexpr int VsyncVscfr = 0xfe;
constexpr int VsyncDrop = 0xff;

class TCustomFFmpeg : public TCustomFFmpegOpt {
public:
  TCustomFFmpeg();
  ~TCustomFFmpeg() override;

  const char* ClassName() const override { return "TCustomFFmpeg"; }

  // --- run control (pipeline/transcode_loop.cpp) ------------------------------
  // The run body: never throws; the outcome is in Finished / Failed /
  // ErrorMessage and LastErrorText.
  void RunTranscode();
  TManualResetEvent RunGate{true};     // reset while paused
  std::atomic<int64_t> PausedTime{0};  // µs spent paused, not counted by rate emulation
  std::atomic<bool> Finished{false};
  std::atomic<bool> Failed{false};
  std::string ErrorMessage;
  bool InitDone = false;
  bool CleanedUp = false;
  bool WantSdp = true;
  // Called at the very end of RunTranscode (the component's terminate notice).
  std::function<void(TCustomFFmpeg* task)> OnTerminate;

  int TranscodePrologue();
  int TranscodeInit();
  void PrintStreamMapping();
  int CheckInitOutputFile(TOutputFile& of, int fileIndex);
  void Transcode();
  bool NeedOutput();
  TOutputStream* ChooseOutput();
  int TranscodeStep();
  int TranscodeFromFilter(TFilterGraph* graph, TInputStream** bestIst);
  void ReleaseOutputStreams();
  void TranscodeCleanup();
  TInputStream* GetInputStream(const TOutputStream& ost) const;
  // The open-decoder and open-encoder lists, under one process-wide lock.
  void RegisterDecoder(TInputStream* ist);
  void RegisterEncoder(TOutputStream* ost);
  void UnregisterEncoder(TOutputStream* ost);
  // Closes the decoder (and its hardware hook) and unregisters it.
  void CloseDecoder(TInputStream* ist);
  // InitOutputStream where a failure ends the run with the stream named.
  void InitOutputStreamOrFail(TOutputStream* ost);
  std::vector<TInputStream*> OpenDecoders;
  std::vector<TOutputStream*> OpenEncoders;

  // --- input reading and decoding (pipeline/input_*.cpp) ----------------------
  int InitInputStream(int index, std::string& error);
  int GetInputPacket(TInputFile& file, AVPacket* packet);
  int SeekToStart(TInputFile& file);
  int ProcessInput(int fileIndex);
  // Decodes or copies one packet, or drains the decoder when packet is null;
  // true while the stream has not reached its end.
  bool ProcessInputPacket(TInputStream* ist, const AVPacket* packet, bool noEof);
  int DecodeAudio(TInputStream* ist, AVPacket* packet, bool& gotOutput, bool& decodeFailed);
  int DecodeVideo(TInputStream* ist, AVPacket* packet, bool& gotOutput, int64_t& durationPts, bool eof,
                  bool& decodeFailed);
  void CheckDecodeResult(TInputStream* ist, bool gotOutput, int result);
  int TranscodeSubtitles(TInputStream* ist, AVPacket* packet, bool& gotOutput, bool& decodeFailed);
  int64_t DecodeErrorStat[2] = {0, 0};  // frames decoded, decoding errors
  // Damage the decoders met: packets they refused and frames they gave out
  // marked damaged, with the span of source time (µs from the source's
  // start) they lie in. Written by the task's own thread only.
  struct TDamage {
    int64_t Packets = 0;
    int64_t FirstUs = -1;
    int64_t LastUs = -1;
  } Damage;
  void NoteDamage(const TInputStream* ist);
  // Silence for the sound a damaged source lost before frame (its time in
  // samples), sent to the filters ahead of it; keeps the count of the sound
  // sent (NextSamplePts).
  int FillSoundGap(TInputStream* ist, const AVFrame* frame);

  // --- filter graphs (filter/configure_*.cpp, filter/filter_feed.cpp, filter/sub2video.cpp)
  int ConfigureFilterGraph(TFilterGraph* fg);
  bool HasAllInputFormats(const TFilterGraph* fg) const;
  int IfilterSendFrame(TInputFilter* ifilter, AVFrame* frame);
  int IfilterSendEof(TInputFilter* ifilter, int64_t pts);
  int SendFrameToFilters(TInputStream* ist, AVFrame* frame);
  int SendFilterEof(TInputStream* ist);
  // Takes the input filter's parameters from a frame (format, size, layout...).
  int IfilterParametersFromFrame(TInputFilter* ifilter, const AVFrame* frame);
  void Sub2VideoUpdate(TInputStream* ist, int64_t heartbeatPts, const AVSubtitle* sub);
  void Sub2VideoHeartbeat(TInputStream* ist, int64_t pts);
  void Sub2VideoFlush(TInputStream* ist);

  // --- encoding and frame-rate control (pipeline/output_*.cpp) -----------------
  int InitOutputStream(TOutputStream* ost, std::string& error);
  int ReapFilters(bool flush);
  void DoVideoOut(TOutputFile& of, TOutputStream* ost, AVFrame* picture, double syncIpts);
  void DoAudioOut(TOutputFile& of, TOutputStream* ost, AVFrame* frame);
  void DoSubtitleOut(TOutputFile& of, TOutputStream* ost, AVSubtitle* sub);
  bool CheckRecordingTime(TOutputStream* ost);
  void FlushEncoders();
  void PreProcessVideoFrame(TInputStream* ist, AVFrame* frame);
  void AudioInputHook(TInputStream* ist, AVFrame* frame);
  void DoVideoStats(TOutputStream* ost, int frameSize);
  int NbFramesDup = 0;
  int NbFramesDrop = 0;
  int DupWarning = 1000;
  bool DupDropChanged = false;
  TFilePtr VstatsFile;
  std::vector<uint8_t> SubtitleOut;  // encoder output buffer, made on first use
  std::vector<uint8_t> InputHookBuffer;
  std::vector<uint8_t> OutputHookBuffer;
  TFormatConverter InputConverter;   // input-side hook bitmaps
  TFormatConverter OutputConverter;  // output-side hook and preview bitmaps
  // The output converter's bitmap shows the picture last sent to the encoder
  // (the live preview may reuse it instead of converting again).
  bool OutputBitmapCurrent = false;
  TFramePtr InputHookFrame;   // the input hook buffer laid out as a picture
  TFramePtr OutputHookFrame;  // the output hook buffer: the picture encoded

  // --- live preview audio (preview/audio_preview.cpp) ---------------------------
  std::atomic<bool> PreviewAudio{false};  // play what the audio encoders get
  TAudioPreview AudioPreview{*this};

private:
  // pipeline/output_stream_init.cpp
  int InitOutputStreamEncode(TOutputStream* ost, std::string& error);
  void InitEncoderTimeBase(TOutputStream* ost, AVRational defaultTimeBase);
  void ParseForcedKeyFrames(TOutputStream* ost, const std::string& text);
  // pipeline/video_out.cpp
  int VideoSyncMethodFor(const TOutputFile& of, const TOutputStream* ost) const;
  bool IsForcedKeyFrame(TOutputStream* ost, const AVFrame* picture, int64_t repeat);
  // Sends one picture and muxes what comes out; the size of the last packet.
  int EncodeVideoPicture(TOutputFile& of, TOutputStream* ost, AVFrame* picture);
  // pipeline/frame_hooks.cpp
  // The picture the encoder gets: the output hook buffer when an output hook
  // ran, else the picture itself.
  AVFrame* RunOutputHooks(AVFrame* picture, int64_t pts, int frameNumber);
  bool CopyToHookBuffer(std::vector<uint8_t>& buffer, TFramePtr& view, const AVFrame* picture,
                        const char* allocationError);
  // True when the picture in view may have been changed.
  bool CallVideoHook(TVideoHookReceiver& hook, TFormatConverter& converter, AVFrame* view, int64_t pts,
                     int frameNumber, bool& bitmapCurrent);

public:

  // --- stream copy and muxing (pipeline/stream_copy.cpp, pipeline/mux_*.cpp) ----
  int InitOutputStreamStreamcopy(TOutputStream* ost, std::string& error);
  int InitOutputBsfs(TOutputStream* ost);
  void DoStreamcopy(TInputStream* ist, TOutputStream* ost, const AVPacket* packet);
  // Through the stream's bitstream filters (eof: drain them), then WritePacket.
  void OutputPacket(TOutputFile& of, AVPacket* packet, TOutputStream* ost, bool eof);
  // To the muxer, or into the muxing queue while the header is not written.
  void WritePacket(TOutputFile& of, AVPacket* packet, TOutputStream* ost, bool unqueue);
  void CloseOutputStream(TOutputStream* ost);
  void FinishOutputStream(TOutputStream* ost);
  void CloseAllOutputStreams(TOutputStream* ost, int thisStream, int others);

  // --- progress report (pipeline/progress_report.cpp) --------------------------
  void PrintReport(bool isLast, int64_t timerStart, int64_t currentTime);
  void PrintFinalStats(int64_t totalSize);
  int64_t LastReportTime = -1;
  int64_t ProgressInterval = 500000;
  int QpHistogram[52];
  TProgressReceiver OnProgressReceiver;

  // --- hardware (hw/hw_setup.cpp) ------------------------------------------------
  int HwDeviceSetupForDecode(TInputStream* ist);
  int HwDeviceSetupForEncode(TOutputStream* ost);
  int HwDeviceSetupForFilter(TFilterGraph* fg);
  // Decoder callbacks; the context's opaque is the TInputStream.
  static AVPixelFormat GetFormat(AVCodecContext* ctx, const AVPixelFormat* formats);
  static int GetBuffer(AVCodecContext* ctx, AVFrame* frame, int flags);
  static int HwaccelRetrieveData(AVCodecContext* ctx, AVFrame* frame);
  static int QsvInit(AVCodecContext* ctx);

  // --- hooks and preview (assigned by the component) ---------------------------
  TVideoHookReceiver VideoInputHook;
  TVideoHookReceiver VideoOutputHook;
  TFrameHookReceiver FrameInputHook;
  TFrameHookReceiver FrameOutputHook;
  TAudioHookReceiver AudioInputHookReceiver;
  TAudioHookReceiver AudioOutputHookReceiver;

  // --- live preview (preview/*.cpp) ---------------------------------------------
  // PreviewFlags bits.
  static constexpr int PreviewWindowFlag = 1;  // pictures in the preview window
  static constexpr int PreviewBitmapFlag = 2;  // pictures to PreviewBitmapReceiver
  // Any thread. Clearing PreviewWindowFlag frees the preview window.
  void SetPreviewFlags(int flags);
  int PreviewFlags() const;
  // Pictures or audio of the live preview wanted.
  bool PreviewActive() const { return PreviewFlags() != 0 || PreviewAudio; }
  // Run thread, for every picture sent to the encoder while PreviewFlags is
  // not empty: hands it to the bitmap receiver, else to the preview window,
  // at most once per PreviewInterval. converted: OutputConverter's bitmap
  // already shows this picture.
  void PreviewPicture(const AVFrame* picture, const AVCodecContext* enc, bool converted, int64_t pts,
                      int frameNumber);
  std::atomic<int64_t> PreviewInterval{100000};  // µs
  TPreviewBitmapReceiver PreviewBitmapReceiver;
  // The clock the interval is measured on (µs); tests put their own here so
  // that which pictures are shown does not depend on the machine's speed.
  // Set before the task starts.
  std::function<int64_t()> PreviewClock;

protected:
  void SetVideoHookBitsPixel(int bits) override;

private:
  // Guards the flags, the changed mark and the previewer pointer; never held
  // while a picture goes to the main thread (a handler there may change the
  // flags).
  mutable std::mutex PreviewLock;
  int FPreviewFlags = 0;
  bool PreviewFlagsChanged = false;
  std::shared_ptr<TPreviewer> Previewer;
  int64_t LastPreviewTime = 0;  // run thread only
};

}  // namespace engine
