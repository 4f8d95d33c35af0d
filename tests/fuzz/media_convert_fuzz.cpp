// libFuzzer target over media files converted by a whole task: the input
// bytes become a file that a task opens as its input and converts with one
// fixed argument text (the video scaled small and encoded, the audio to
// PCM, a cap on frames, time and size) into a file of the scratch folder.
// Any outcome is fine but a crash, a sanitizer report, a leak, a hang, an
// exception escaping the run or an outcome that contradicts itself.
//
// The task may only read its input file: the libraries' network and device
// protocols are shut out, and probing, picture size and single allocations
// are capped so that one input cannot take the machine.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "pipeline/custom_ffmpeg.h"
#include "task/options_context.h"

namespace {

// Read only the file; one thread per codec, so that a run is repeatable.
const char* InputOptions =
    "-protocol_whitelist file -probesize 65536 -analyzeduration 500000 -threads 1 -max_pixels 4194304";
// Small pictures, PCM sound, at most 5 pictures, 2 seconds and 2 MB out.
const char* OutputOptions =
    "-vf scale=32:24 -c:v mpeg4 -threads 1 -filter_threads 1 -c:a pcm_s16le -ar 8000 -ac 1 -sn -dn "
    "-frames:v 5 -t 2 -fs 2000000 -f nut";

std::filesystem::path ScratchFolder;
std::string InputPath;
std::string OutputPath;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "media_convert_fuzz: %s\n", what);
  std::abort();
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

// Opens one file of the task with its text, as the component does; the
// file's index, or a negative result (a fatal option or file error too).
int Open(engine::TCustomFFmpeg& task, const std::string& options, const std::string& name, bool input) {
  task.Opts.InitParseContext();
  engine::TOptionsContext context;
  context.Group = &task.Opts.CurrentGroup;
  int result = -1;
  try {
    result = input ? task.OpenInputFile(&context, options, name, "") : task.OpenOutputFile(&context, options, name, "");
  } catch (const engine::FFmpegException&) {
    // A file that cannot be opened is an expected outcome.
    result = -1;
  }
  task.Opts.UninitParseContext();
  return result;
}

void Convert() {
  engine::TCustomFFmpeg task;
  task.BuildOptionTable();
  if (Open(task, InputOptions, InputPath, true) < 0) {
    Check(!task.LastErrorText.empty() || task.InputFiles.empty(), "input refused without a reason");
    return;
  }
  // An input without a stream the text can map leaves no output to write.
  if (Open(task, OutputOptions, OutputPath, false) < 0) return;
  task.RunTranscode();
  Check(!(task.Finished && task.Failed), "a run both finished and failed");
  if (task.Failed) Check(!task.ErrorMessage.empty(), "a failed run without a message");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/media_convert_fuzz.XXXXXX";
  const char* made = mkdtemp(pattern.data());
  if (!made) {
    std::perror("media_convert_fuzz: scratch folder");
    std::abort();
  }
  ScratchFolder = made;
  std::atexit(RemoveScratchFolder);
  InputPath = (ScratchFolder / "input").string();
  OutputPath = (ScratchFolder / "output.nut").string();

  engine::FFLogger().SetLogLevel(engine::llQuiet);
  if (!engine::FFLoader().LoadLibs(engine::EncoderLibs)) {
    std::fprintf(stderr, "media_convert_fuzz: %s\n", engine::FFLoader().LoadErrorText().c_str());
    std::abort();
  }
  ff::av_log_set_level(AV_LOG_QUIET);
  // One allocation of a damaged header must not exhaust the memory.
  ff::av_max_alloc(64 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  try {
    Convert();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    std::abort();
  }
  std::error_code error;
  std::filesystem::remove(OutputPath, error);
  return 0;
}
