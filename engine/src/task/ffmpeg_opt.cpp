/*
 * Reports the option layer's fatal errors: the text goes to LastErrorText and the log before
 * FFmpegException is thrown. The destructor closes the progress output.
 */
#include "task/ffmpeg_opt.h"

#include "engine/exceptions.h"
#include "engine/logger.h"
#include "util/format.h"

namespace engine {

TCustomFFmpegOpt::TCustomFFmpegOpt() = default;

TCustomFFmpegOpt::~TCustomFFmpegOpt() {
  if (ProgressAvio && ff::avio_closep) ff::avio_closep(&ProgressAvio);
}

void TCustomFFmpegOpt::FatalError(const std::string& text) {
  LastErrorText = text;
  FFLogger().Log(this, llFatal, text);
  throw FFmpegException(text);
}

void TCustomFFmpegOpt::FatalErrorFmt(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatV(format, args);
  // The list is ended here, before FatalError throws.
  va_end(args);
  FatalError(text);
}

}  // namespace engine
