#include "encode_run.h"

#include <signal.h>

#include <memory>

#include "command_line.h"
#include "console.h"
#include "console_log_text.h"
#include "engine/encoder.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "engine/main_thread.h"
#include "engine/option_arity.h"
#include "engine/preview_windows.h"
#include "front_end_switches.h"
#include "interrupt_signal.h"
#include "program_folder.h"
#include "progress_line.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 128 + SIGINT;

// The engine's log on standard error, from the log thread; no handler runs
// once this is gone.
class TLogPrinter {
public:
  explicit TLogPrinter(TConsole& console) {
    engine::TFFLogger& logger = engine::FFLogger();
    logger.SetTriggerEventInMainThread(false);
    // No level name in front of each line ("-loglevel level+info" asks for it).
    logger.SetLogFlags(logger.LogFlags() & ~2);
    logger.SetOnLog([&console](engine::TObject*, int, engine::TLogLevel, const std::string& text) {
      // The logger hands over whole lines; a trailing line end is ours to add.
      console.Line(ConsoleLogText(text, engine::FFLogger().LogLevel() >= engine::llDebug));
    });
  }
  ~TLogPrinter() { engine::FFLogger().SetOnLog(nullptr); }
  TLogPrinter(const TLogPrinter&) = delete;
  TLogPrinter& operator=(const TLogPrinter&) = delete;
};

int Fail(TConsole& console, const std::string& text) {
  console.Line("video-encode: " + text);
  return ExitFailed;
}

}  // namespace

int RunConversion(const std::vector<std::string>& arguments) {
  TConsole console;
  TLogPrinter printer(console);

  engine::TFFEncoder encoder;
  if (!encoder.LoadLibraries(ProgramFolder() + "LibAV")) return Fail(console, encoder.LastErrorText());

  TFrontEndSwitches switches;
  const std::vector<std::string> conversion = TakeFrontEndSwitches(arguments, switches);
  encoder.SetPreviewVideo(switches.PreviewVideo);
  encoder.SetPreviewAudio(switches.PreviewAudio);

  TCommandLine commandLine;
  std::string error;
  if (!ParseCommandLine(conversion, engine::TOptionArity(), commandLine, error)) {
    console.Line("video-encode: " + error);
    console.Line("usage: video-encode [input options] -i INPUT [output options] OUTPUT ...");
    return ExitUsage;
  }

  engine::TInputOptions input;
  input.Options = commandLine.Input.Options;
  const int task = encoder.AddTask(commandLine.Input.Name, &input);
  if (task < 0) return Fail(console, encoder.LastErrorText());
  for (const TFileArguments& file : commandLine.Outputs) {
    engine::TOutputOptions output;
    output.Options = file.Options;
    if (encoder.SetOutput(task, file.Name, &output) < 0) return Fail(console, encoder.LastErrorText());
  }

  bool allTerminated = false;
  engine::TTerminateInfo outcome;
  encoder.SetOnProgress([&console](engine::TObject*, engine::PProgressInfo info) {
    if (engine::FFLogger().LogLevel() >= engine::llInfo) console.Progress(ProgressLine(*info));
  });
  encoder.SetOnTerminate([&](engine::TObject*, const engine::TTerminateInfo& info) {
    if (info.TaskIndex >= 0)
      outcome = info;
    else
      allTerminated = true;
  });

  InstallInterruptHandler();
  encoder.StartTask(1);
  bool stopping = false;
  // Events come to this thread; between them, watch for Ctrl-C.
  while (!allTerminated) {
    engine::CheckSynchronize(50);
    engine::PumpPreviewWindows();
    if (!stopping && InterruptRequested()) {
      stopping = true;
      encoder.Stop(false);
    }
  }
  console.EndProgress();
  encoder.ClearTasks();

  if (outcome.Failed) return Fail(console, outcome.ErrorMessage);
  if (stopping || InterruptRequested()) {
    console.Line("video-encode: stopped by signal; the output ends where the conversion got to");
    return ExitInterrupted;
  }
  if (!outcome.Finished) return Fail(console, "the conversion did not finish");
  return 0;
}
