#pragma once
// The container half of the media decoder: opens and analyses a media file
// (or takes a container someone else opened), counts its streams and fills
// the information records. TFFDecoder (engine/decoder.h) adds decoding.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base_component.h"
#include "engine/decoder_info.h"
#include "engine/logger.h"

struct AVFormatContext;
struct AVStream;

namespace engine {

class TFFOptions;

// Raised just before the stream analysis of an open, with the container.
using TBeforeFindStreamInfoEvent = std::function<void(TObject* sender, AVFormatContext* formatContext)>;

class TCustomDecoder : public TFFBaseComponent {
public:
  explicit TCustomDecoder(TFFBaseComponent* owner = nullptr);
  ~TCustomDecoder() override;
  TCustomDecoder(const TCustomDecoder&) = delete;
  TCustomDecoder& operator=(const TCustomDecoder&) = delete;

  const char* ClassName() const override { return "TCustomDecoder"; }

  // Closes what is open, then opens and analyses fileName (UTF-8); a
  // non-empty forcedFormat names the input format to use. Throws when the
  // decoder's libraries are not loaded; every other failure gives false and
  // LastErrorText, and leaves the decoder closed.
  bool OpenFile(const std::string& fileName, const std::string& forcedFormat = std::string());
  virtual void RefreshInfo();
  // Closes, then works on a container opened elsewhere. The decoder does not
  // own it (it never closes it) and refuses to seek or decode on it.
  virtual void AttachFormatContext(AVFormatContext* formatContext);
  virtual void CloseFile();

  TFileStreamInfo GetFileInfo();
  // streamIndex -1: the first stream of the kind.
  TAudioStreamInfo GetAudioInfo(int streamIndex = -1);
  TVideoStreamInfo GetVideoInfo(int streamIndex = -1);
  // The input format's short name(s), e.g. "image2", "mov,mp4,m4a,3gp,3g2,mj2";
  // empty when closed.
  std::string GetFormatName() const;
  bool IsVideoStream(int streamIndex) const;

  AVFormatContext* FormatContext() const { return FFormatContext; }
  bool OwnsContext() const { return FOwnsContext; }
  // Format and codec options for the next OpenFile (reset by every open).
  TFFOptions& Options() { return *FOptions; }
  // Routes one library option (format, codec or scaler) into Options, as an
  // argument text's unknown option would be. 0 when taken, else a negative
  // code with LastErrorText set.
  int SetOption(const std::string& name, const std::string& value);

  const std::string& LastErrorText() const { return FLastErrorText; }
  // The last OpenFile failed on a file whose start a known container
  // claims (an MP4 cut off before its index): damaged, not something else.
  bool UnreadableMedia() const { return FUnreadableMedia; }
  const std::string& ForcedFormat() const { return FForcedFormat; }
  int64_t FileSize() const { return FFileSize; }
  int StreamCount() const { return FStreamCount; }
  int ProgramCount() const { return FProgramCount; }
  int AudioStreamCount() const { return FAudioStreamCount; }
  int VideoStreamCount() const { return FVideoStreamCount; }
  int SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int FirstAudioStream() const { return FFirstAudioStream; }
  int FirstVideoStream() const { return FFirstVideoStream; }
  int FirstSubtitleStream() const { return FFirstSubtitleStream; }

  // When the current blocking library call began (the libraries' relative
  // clock, µs); DecoderNoTime when none. The interrupt callback compares it
  // with ReadTimeout.
  int64_t OpStart() const { return FOpStart; }

  bool LongCodecNames() const { return FLongCodecNames; }
  void SetLongCodecNames(bool value) { FLongCodecNames = value; }
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }
  const TBeforeFindStreamInfoEvent& OnBeforeFindStreamInfo() const { return FOnBeforeFindStreamInfo; }
  void SetOnBeforeFindStreamInfo(TBeforeFindStreamInfoEvent handler) { FOnBeforeFindStreamInfo = std::move(handler); }

protected:
  // Called at the end of a successful OpenFile, before the options are reset.
  virtual void FileOpened() {}
  void MarkOpStart();
  // Logs text at level and keeps it as LastErrorText.
  void Fail(TLogLevel level, const std::string& text);
  // Fails with "file not loaded." unless a container is open.
  bool CheckFileLoaded();
  // Resolves -1 to the first stream of the kind and checks the index; logs
  // and returns -1 when there is no such stream.
  int CheckStreamIndex(int streamIndex, int mediaType);
  AVStream* Stream(int streamIndex) const;

private:
  void ResetOptions();
  void RaiseBeforeFindStreamInfo();
  bool FindStreamInfo(const std::string& fileName);

  AVFormatContext* FFormatContext = nullptr;
  bool FOwnsContext = false;
  std::unique_ptr<TFFOptions> FOptions;
  std::string FLastErrorText;
  bool FUnreadableMedia = false;
  std::string FForcedFormat;
  int64_t FFileSize = -1;
  int FStreamCount = -1;
  int FProgramCount = -1;
  int FAudioStreamCount = -1;
  int FVideoStreamCount = -1;
  int FSubtitleStreamCount = -1;
  int FFirstAudioStream = -1;
  int FFirstVideoStream = -1;
  int FFirstSubtitleStream = -1;
  int64_t FOpStart = DecoderNoTime;
  bool FLongCodecNames = true;
  bool FTriggerEventInMainThread = true;
  TBeforeFindStreamInfoEvent FOnBeforeFindStreamInfo;
};

}  // namespace engine
