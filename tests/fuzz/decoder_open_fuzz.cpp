// libFuzzer target over media files: the input bytes become a file that the
// media decoder opens, reports on, decodes a few pictures of, steps back and
// forth in and seeks in. Any outcome is fine but a crash, a sanitizer
// report, a leak or an exception other than the decoder's own.
//
// The decoder may only read the file: the libraries' network and device
// protocols are shut out, and the picture size and the memory it holds are
// capped so that one input cannot take the machine.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "engine/decoder.h"
#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "options/ff_options.h"

namespace {

std::filesystem::path ScratchFolder;
std::string InputPath;

void Check(bool condition) {
  if (!condition) std::abort();
}

void RemoveScratchFolder() {
  std::error_code error;
  if (!ScratchFolder.empty()) std::filesystem::remove_all(ScratchFolder, error);
}

bool WriteInput(const uint8_t* data, size_t size) {
  const int fd = open(InputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  return written == size;
}

void Exercise(engine::TFFDecoder& decoder) {
  // Reports, whatever the file holds.
  decoder.GetFileInfo();
  decoder.GetVideoInfo();
  decoder.GetAudioInfo();
  decoder.GetFormatName();
  for (int i = 0; i < decoder.StreamCount(); ++i) decoder.IsVideoStream(i);
  if (decoder.VideoStreamCount() <= 0) {
    Check(!decoder.Decode());
    return;
  }

  engine::TBitmap bitmap;
  int pictures = 0;
  for (int i = 0; i < 8 && decoder.Decode(); ++i) {
    ++pictures;
    Check(decoder.PictureReady());
    if (i == 0) decoder.CopyToBitmap(bitmap);
  }
  if (decoder.PictureCacheCount() >= 2) {
    // From the held pictures: always there.
    Check(decoder.DecodePreviousFrame());
    Check(decoder.Decode());
  }
  decoder.SeekPreviousKeyFrame();
  decoder.DecodeNextKeyFrame();
  if (decoder.Seek(0, 0)) decoder.Decode();
  if (decoder.Seek(engine::sfBackward, 1000000)) decoder.Decode();
  decoder.DecodePreviousFrame();
  if (decoder.PictureReady()) decoder.CopyToBitmap(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/decoder_open_fuzz.XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (!made) {
    std::perror("decoder_open_fuzz: scratch folder");
    std::abort();
  }
  ScratchFolder = made;
  std::atexit(RemoveScratchFolder);
  InputPath = (ScratchFolder / "input").string();

  engine::FFLogger().SetLogLevel(engine::llQuiet);
  if (!engine::FFLoader().LoadLibs(engine::DecoderLibs)) {
    std::fprintf(stderr, "decoder_open_fuzz: %s\n", engine::FFLoader().LoadErrorText().c_str());
    std::abort();
  }
  ff::av_log_set_level(AV_LOG_QUIET);
  // One allocation of a damaged header must not exhaust the memory.
  ff::av_max_alloc(64 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  engine::TFFDecoder decoder;
  decoder.SetTriggerEventInMainThread(false);
  decoder.SetReadTimeout(5000);
  decoder.SetPictureCacheLimit(16 << 20);
  // Only the file itself: no network, no devices, no other files by name.
  decoder.Options().FormatOpts.Set("protocol_whitelist", "file");
  decoder.Options().FormatOpts.Set("probesize", "65536");
  decoder.Options().CodecOpts.Set("max_pixels", "4194304");
  decoder.Options().CodecOpts.Set("threads", "1");
  try {
    if (decoder.OpenFile(InputPath)) {
      Check(decoder.StreamCount() >= 0);
      Exercise(decoder);
    } else {
      Check(decoder.FormatContext() == nullptr);
      Check(!decoder.LastErrorText().empty());
    }
  } catch (const engine::Exception& e) {
    std::fprintf(stderr, "unexpected engine exception: %s\n", e.what());
    std::abort();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
  return 0;
}
