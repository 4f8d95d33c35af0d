// run_task: drives one conversion task through the engine for scripts.
//   run_task [input options] -i INPUT [output options] OUTPUT [[output options] OUTPUT ...]
// Options are written as on the reference command line; each file's options
// are handed to the engine as one argument text, as the component will.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"

namespace {

// Quotes a token so that the argument-text splitter gives it back unchanged.
std::string Quote(const std::string& token) {
  if (!token.empty() && token.find_first_of(" \t\"\\") == std::string::npos) return token;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : token) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

struct TFileArgs {
  std::string Options;
  std::string Name;
};

int Usage(const char* program) {
  std::fprintf(stderr, "usage: %s [input options] -i INPUT [output options] OUTPUT ...\n", program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace engine;
  if (!FFLoader().LoadLibs(EncoderLibs)) {
    std::fprintf(stderr, "%s\n", FFLoader().LoadErrorText().c_str());
    return 1;
  }
  TFFLogger& logger = FFLogger();
  logger.SetTriggerEventInMainThread(false);
  logger.SetOnLog([](TObject*, int, TLogLevel, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });

  TCustomFFmpeg task;
  task.BuildOptionTable();

  TFileArgs input;
  std::vector<TFileArgs> outputs;
  TFileArgs current;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string token = argv[i];
    if (token == "-i" && !haveInput) {
      if (i + 1 >= argc) return Usage(argv[0]);
      input = {current.Options, argv[++i]};
      current = {};
      haveInput = true;
      continue;
    }
    if (token.size() > 1 && token[0] == '-') {
      // Table options say whether they take a value; library options always do.
      const TOptionDef* def = task.FindOption(token.substr(1));
      const bool takesValue = def == nullptr || (def->Flags & ofHasArg);
      current.Options += (current.Options.empty() ? "" : " ") + Quote(token);
      if (takesValue) {
        if (i + 1 >= argc) return Usage(argv[0]);
        current.Options += " " + Quote(argv[++i]);
      }
      continue;
    }
    if (!haveInput) return Usage(argv[0]);
    current.Name = token;
    outputs.push_back(current);
    current = {};
  }
  if (!haveInput || outputs.empty()) return Usage(argv[0]);

  try {
    auto open = [&](const TFileArgs& file, bool isInput) {
      task.Opts.InitParseContext();
      TOptionsContext context;
      context.Group = &task.Opts.CurrentGroup;
      const int result = isInput ? task.OpenInputFile(&context, file.Options, file.Name, "")
                                 : task.OpenOutputFile(&context, file.Options, file.Name, "");
      task.Opts.UninitParseContext();
      return result;
    };
    if (open(input, true) < 0) throw FFmpegException(task.LastErrorText);
    for (const TFileArgs& output : outputs)
      if (open(output, false) < 0) throw FFmpegException(task.LastErrorText);
  } catch (const FFmpegException& e) {
    std::fprintf(stderr, "run_task: %s\n", e.what());
    return 1;
  }

  task.RunTranscode();
  if (task.Failed) {
    std::fprintf(stderr, "run_task: %s\n", task.ErrorMessage.c_str());
    return 1;
  }
  return task.Finished ? 0 : 3;
}
