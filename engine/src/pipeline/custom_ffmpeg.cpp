#include "pipeline/custom_ffmpeg.h"

#include <cstring>

namespace engine {

TCustomFFmpeg::TCustomFFmpeg() {
  // Every histogram byte starts at 1, as the qphist display expects.
  std::memset(QpHistogram, 1, sizeof(QpHistogram));
}

TCustomFFmpeg::~TCustomFFmpeg() { TranscodeCleanup(); }

void TCustomFFmpeg::SetVideoHookBitsPixel(int bits) {
  TCustomFFmpegOpt::SetVideoHookBitsPixel(bits);
  InputConverter.SetBitsPixel(bits);
  OutputConverter.SetBitsPixel(bits);
}

}  // namespace engine
