/*
 * Holds an opened container's format context and derives from it the file size, the stream and
 * program counts and the first stream of each media type, which RefreshInfo recomputes whenever
 * the context is closed or replaced. A context handed in through AttachFormatContext is never
 * closed here; only one marked as owned is. Failures are kept as the last error text and logged
 * through the process-wide logger, and CheckFileLoaded and CheckStreamIndex report them this way
 * before work on a file or stream.
 */
#include "engine/custom_decoder.h"

#include <sys/stat.h>

#include "engine/error_text.h"
#include "loader/ff_api.h"
#include "options/ff_options.h"
#include "util/format.h"

namespace engine {

TCustomDecoder::TCustomDecoder(TFFBaseComponent* owner)
    : TFFBaseComponent(owner), FOptions(std::make_unique<TFFOptions>()) {}

// Qualified so that this class's CloseFile runs, closing an owned context and resetting every
// count to -1.
TCustomDecoder::~TCustomDecoder() { TCustomDecoder::CloseFile(); }

void TCustomDecoder::CloseFile() {
  // Only an owned context is closed; with the library unbound it is dropped without closing.
  if (FFormatContext && FOwnsContext && ff::avformat_close_input) ff::avformat_close_input(&FFormatContext);
  FFormatContext = nullptr;
  FOwnsContext = false;
  RefreshInfo();
}

void TCustomDecoder::AttachFormatContext(AVFormatContext* formatContext) {
  CloseFile();
  FFormatContext = formatContext;
  FOwnsContext = false;
  RefreshInfo();
}

void TCustomDecoder::RefreshInfo() {
  // Every count is -1 while no file is attached, which tells "no file" apart from a file with no
  // streams of a type (0).
  FFileSize = -1;
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStream = FFirstVideoStream = FFirstSubtitleStream = -1;
  if (!FFormatContext) return;

  FFileSize = 0;
  const AVInputFormat* format = FFormatContext->iformat;
  // A format flagged AVFMT_NOFILE has no byte stream, so its size stays 0.
  if (!format || !(format->flags & AVFMT_NOFILE)) {
    // avio_size gives a negative value when the size is unknown (a pipe, for example); the size
    // then falls back to stat of the URL, but only when it names a regular file.
    if (FFormatContext->pb) FFileSize = ff::avio_size(FFormatContext->pb);
    if (FFileSize < 0) FFileSize = 0;
    struct stat info {};
    if (FFileSize == 0 && FFormatContext->url && stat(FFormatContext->url, &info) == 0 && S_ISREG(info.st_mode))
      FFileSize = info.st_size;
  }

  FStreamCount = static_cast<int>(FFormatContext->nb_streams);
  FProgramCount = static_cast<int>(FFormatContext->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  for (int i = 0; i < FStreamCount; ++i) {
    const AVStream* st = FFormatContext->streams[i];
    switch (st->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // Post-increment: the first stream of a type sees a count of 0 and records its index;
        // streams video, audio, video give FFirstVideoStream 0 and FVideoStreamCount 2.
        if (FVideoStreamCount++ == 0) FFirstVideoStream = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (FAudioStreamCount++ == 0) FFirstAudioStream = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (FSubtitleStreamCount++ == 0) FFirstSubtitleStream = i;
        break;
      default:
        break;
    }
  }
}

std::string TCustomDecoder::GetFormatName() const {
  if (!FFormatContext || !FFormatContext->iformat || !FFormatContext->iformat->name) return std::string();
  return FFormatContext->iformat->name;
}

bool TCustomDecoder::IsVideoStream(int streamIndex) const {
  const AVStream* st = Stream(streamIndex);
  return st && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

AVStream* TCustomDecoder::Stream(int streamIndex) const {
  if (!FFormatContext || streamIndex < 0 || streamIndex >= static_cast<int>(FFormatContext->nb_streams))
    return nullptr;
  return FFormatContext->streams[streamIndex];
}

int TCustomDecoder::SetOption(const std::string& name, const std::string& value) {
  std::string message;
  const int result = FOptions->DefaultOption(name, value, message);
  // A negative result is a library error code; when the parser gave no message, the code's own
  // text is logged instead.
  if (result < 0) Fail(llError, message.empty() ? ErrorText(result) : message);
  return result;
}

void TCustomDecoder::ResetOptions() { FOptions->InitParseContext(); }

void TCustomDecoder::MarkOpStart() { FOpStart = ff::av_gettime_relative(); }

void TCustomDecoder::Fail(TLogLevel level, const std::string& text) {
  FLastErrorText = text;
  FFLogger().Log(this, level, text);
}

bool TCustomDecoder::CheckFileLoaded() {
  if (FFormatContext) return true;
  Fail(llWarning, "file not loaded.");
  return false;
}

int TCustomDecoder::CheckStreamIndex(int streamIndex, int mediaType) {
  const bool audio = mediaType == AVMEDIA_TYPE_AUDIO;
  // -1 picks the first stream of the type; with audio at index 1, CheckStreamIndex(-1,
  // AVMEDIA_TYPE_AUDIO) returns 1.
  if (streamIndex == -1) {
    streamIndex = audio ? FFirstAudioStream : FFirstVideoStream;
    if (streamIndex < 0) {
      Fail(llError, audio ? "no audio stream." : "no video stream.");
      return -1;
    }
  }
  // Negative indexes other than -1 are as invalid as those past the end.
  if (streamIndex < 0 || streamIndex >= FStreamCount) {
    Fail(llError, Format("stream index #%d is invalid.", streamIndex));
    return -1;
  }
  // Reached only with a file attached: without one FStreamCount is -1, and the range check above
  // rejects every index.
  if (FFormatContext->streams[streamIndex]->codecpar->codec_type != mediaType) {
    Fail(llError, Format(audio ? "stream #%d is not audio stream." : "stream #%d is not video stream.", streamIndex));
    return -1;
  }
  return streamIndex;
}

}  // namespace engine
