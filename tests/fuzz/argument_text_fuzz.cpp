// libFuzzer target over argument texts: SplitArgumentText must not crash and
// must keep the invariants below for any input; then the same text goes
// through a task's option parser, once strict and once lenient, where the
// only accepted way to fail is a negative result or an FFmpegException.
//
// Input layout: the first byte picks how the rest is parsed.
//   bit 0  set: the options of an input file; clear: of an output file
//   bit 1  set: the text after the first line feed is preset text
// The splitting invariants are checked over the whole input, first byte
// included.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "hw/hw_device.h"
#include "loader/ff_api.h"
#include "engine/argument_quoting.h"
#include "options/argument_text.h"
#include "task/ffmpeg_opt.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSplitting(std::string_view text) {
  const size_t size = text.size();
  const std::vector<std::string> tokens = engine::SplitArgumentText(text);

  // Each token consumes at least one byte and tokens are blank-separated.
  Check(tokens.size() <= (size + 1) / 2);
  size_t total = 0;
  for (const auto& token : tokens) total += token.size();
  Check(total <= size);

  // Without quotes the text splits at blanks and nothing else changes.
  if (text.find('"') == std::string_view::npos) {
    std::vector<std::string> plain;
    size_t pos = 0;
    while (pos < size) {
      while (pos < size && IsBlank(text[pos])) ++pos;
      if (pos == size) break;
      const size_t start = pos;
      while (pos < size && !IsBlank(text[pos])) ++pos;
      plain.emplace_back(text.substr(start, pos - start));
    }
    Check(tokens == plain);
  }

  // Quoting every token and splitting again gives the same tokens.
  std::string requoted;
  for (const auto& token : tokens) requoted += engine::QuoteArgument(token) + " ";
  Check(engine::SplitArgumentText(requoted) == tokens);
}

// --- keeping the parser inside the sandbox ------------------------------------

// The scratch folder the parser works in; files that options create land
// here and are removed after each input.
std::filesystem::path ScratchFolder;
int InitialLogFlags = 0;

// The option name of token as the parser looks it up ("-vpre:v" -> "vpre").
std::string OptionBase(const std::string& token) {
  if (token.size() < 2 || token[0] != '-') return std::string();
  const std::string name = token.substr(1);
  return name.substr(0, name.find(':'));
}

// A plain name in the scratch folder: no folder part, and no "proto:" prefix
// that would make the I/O layer pick a network protocol.
bool IsLocalFileName(const std::string& arg) {
  if (arg.empty() || arg[0] == '-') return false;
  for (char c : arg) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

enum class TVerdict { Parse, ParseAndClear, Skip };

// Whether tokens may be parsed here. Skipped: texts that could leave the
// scratch folder: read or write a file elsewhere, open a URL, or create a
// hardware device (a device string may name a display on another host, and
// a software Vulkan device takes a third of a second and keeps driver
// state). Conservative: any token that names such an option is checked,
// whatever its position. Texts that may create files in the scratch folder
// are parsed, and the folder is emptied afterwards.
TVerdict Screen(const std::vector<std::string>& tokens) {
  TVerdict verdict = TVerdict::Parse;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::string base = OptionBase(tokens[i]);
    const std::string& arg = tokens[i + 1];
    if (base == "progress" || base == "fpre" || base == "vpre" || base == "apre" || base == "spre" ||
        base == "filter_complex_script") {
      if (!IsLocalFileName(arg)) return TVerdict::Skip;
      verdict = TVerdict::ParseAndClear;
    } else if (base == "init_hw_device") {
      // Without a device part every type but Vulkan fails at once here.
      if (arg.find(':') != std::string::npos || arg.substr(0, arg.find_first_of("=@")) == "vulkan")
        return TVerdict::Skip;
    }
  }
  return verdict;
}

void ClearScratchFolder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder, error))
    std::filesystem::remove_all(entry.path(), error);
}

// Process-wide settings that options may change: put back after each parse so
// that no input influences the next.
void RestoreProcessState() {
  engine::FFLogger().SetLogLevel(engine::llQuiet);
  engine::FFLogger().SetLogFlags(InitialLogFlags);
  ff::av_log_set_level(AV_LOG_QUIET);
  ff::av_force_cpu_flags(-1);
  ff::av_max_alloc(INT_MAX);
  engine::HwDeviceFreeAll();
}

void RemoveScratchFolder() {
  std::error_code error;
  if (!ScratchFolder.empty()) std::filesystem::remove_all(ScratchFolder, error);
}

void Parse(const std::string& text, const std::string& presets, bool input, bool strict) {
  engine::TCustomFFmpegOpt task;
  task.BuildOptionTable();
  task.StrictOptions = strict;
  task.Opts.InitParseContext();
  engine::TOptionsContext o;
  o.Group = &task.Opts.CurrentGroup;
  try {
    const int result = task.ParseOptions(&o, text, input ? engine::ofInput : engine::ofOutput, "fuzz.mkv",
                                         input ? "input file" : "output file", presets);
    // Lenient parsing reports nothing; strict parsing explains its failures.
    Check(strict ? result <= 0 : result == 0);
    if (result < 0) Check(!task.LastErrorText.empty());
  } catch (const engine::FFmpegException&) {
    // A fatal option error: an expected outcome for a bad text.
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception (%s mode): %s\n", strict ? "strict" : "lenient", e.what());
    std::abort();
  }
}

// Crash files are written by libFuzzer's crash handler, which may run while
// the parser is in the scratch folder: their place is made absolute (the
// starting folder by default). libFuzzer reads its flags only after
// LLVMFuzzerInitialize returns, and allows changing any argument but the first.
void PlaceArtifacts(int* argc, char*** argv, const std::string& startFolder) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  bool placed = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const size_t length = std::strlen(flag);
      if (i == 0 || arg.compare(0, length, flag) != 0) continue;
      placed = true;
      if (arg.size() > length && arg[length] != '/') arg.insert(length, startFolder + "/");
    }
    texts.push_back(arg);
  }
  if (!placed) texts.push_back("-artifact_prefix=" + startFolder + "/");
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = pointers.data();
}

int StartFolderFd = -1;
int ScratchFolderFd = -1;

// The parser runs in the scratch folder, libFuzzer in the starting one: it
// writes corpus files by relative paths and starts itself again by its
// (possibly relative) program name for -merge and -fork.
class TInScratchFolder {
public:
  TInScratchFolder() { Check(fchdir(ScratchFolderFd) == 0); }
  ~TInScratchFolder() { Check(fchdir(StartFolderFd) == 0); }
  TInScratchFolder(const TInScratchFolder&) = delete;
  TInScratchFolder& operator=(const TInScratchFolder&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Nothing the parser writes may end up in the folder the fuzzer was started in.
  std::error_code error;
  const std::filesystem::path startFolder = std::filesystem::current_path(error);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/argument_text_fuzz.XXXXXX";
  const char* made = error ? nullptr : mkdtemp(pattern.data());
  if (made != nullptr) {
    ScratchFolder = made;
    std::atexit(RemoveScratchFolder);
    StartFolderFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ScratchFolderFd = open(made, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (StartFolderFd < 0 || ScratchFolderFd < 0) {
    std::perror("argument_text_fuzz: scratch folder");
    std::abort();
  }
  PlaceArtifacts(argc, argv, startFolder.string());

  // Device creation must not look for a display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  engine::FFLogger().SetLogLevel(engine::llQuiet);
  if (!engine::FFLoader().LoadLibs(engine::EncoderLibs)) {
    std::fprintf(stderr, "argument_text_fuzz: %s\n", engine::FFLoader().LoadErrorText().c_str());
    std::abort();
  }
  InitialLogFlags = engine::TFFLogger::LogFlags();
  RestoreProcessState();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  CheckSplitting(whole);
  if (size == 0) return 0;

  const uint8_t mode = data[0];
  const bool input = (mode & 1) != 0;
  std::string text(whole.substr(1));
  std::string presets;
  if (mode & 2) {
    const size_t feed = text.find('\n');
    if (feed != std::string::npos) {
      presets = text.substr(feed + 1);
      text.resize(feed);
    }
  }

  const TVerdict verdict = Screen(engine::SplitArgumentText(text));
  if (verdict == TVerdict::Skip) return 0;

  for (const bool strict : {true, false}) {
    {
      TInScratchFolder inScratch;
      Parse(text, presets, input, strict);
    }
    RestoreProcessState();
    if (verdict == TVerdict::ParseAndClear) ClearScratchFolder();
  }
  return 0;
}
