#include "encode_run.h"

#include <signal.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

extern "C" {
#include <libavutil/error.h>
}

#include "command_line.h"
#include "console.h"
#include "console_log_text.h"
#include "engine/encoder.h"
#include "engine/exceptions.h"
#include "engine/log_drain.h"
#include "engine/logger.h"
#include "engine/main_thread.h"
#include "engine/option_arity.h"
#include "engine/preview_windows.h"
#include "front_end_switches.h"
#include "interrupt_signal.h"
#include "output_overwrite.h"
#include "program_folder.h"
#include "progress_line.h"
#include "standard_streams.h"
#include "terminal_input.h"

namespace {

constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
constexpr int ExitInterrupted = 128 + SIGINT;
// Lines still queued at the end are worth this long a wait: they often hold
// the reason of the failure.
constexpr int LogDrainMs = 3000;

// The engine's log on standard error, from the log thread; no handler runs
// once this is gone, and every line queued before its end is written first.
class TLogPrinter {
public:
  explicit TLogPrinter(TConsole& console) {
    engine::TFFLogger& logger = engine::FFLogger();
    logger.SetTriggerEventInMainThread(false);
    // No level name in front of each line ("-loglevel level+info" asks for it).
    logger.SetLogFlags(logger.LogFlags() & ~2);
    logger.SetOnLog([this, &console](engine::TObject*, int, engine::TLogLevel level, const std::string& text) {
      // The logger hands over whole lines; a trailing line end is ours to add.
      const std::string line = ConsoleLogText(text, engine::FFLogger().LogLevel() >= engine::llDebug);
      {
        // A failure is passed up through several layers and each logs it:
        // the user reads it once (an error that comes back later is shown
        // again).
        std::lock_guard<std::mutex> guard(FLock);
        const std::string plain = level <= engine::llError ? Plain(ConsoleLogText(text, false)) : std::string();
        if (!plain.empty() && plain == FLastError) return;
        FLastError = plain;
        if (!plain.empty()) FErrorsShown.insert(plain);
      }
      console.Line(line);
    });
  }
  ~TLogPrinter() {
    engine::WaitLogDrained(LogDrainMs);
    engine::FFLogger().SetOnLog(nullptr);
  }
  TLogPrinter(const TLogPrinter&) = delete;
  TLogPrinter& operator=(const TLogPrinter&) = delete;

  // The lines of a failure text that the log has not shown as errors yet
  // (waits for the queued lines first), joined by "; ".
  std::string NotYetShown(const std::string& failure) {
    engine::WaitLogDrained(LogDrainMs);
    std::lock_guard<std::mutex> guard(FLock);
    std::string rest;
    size_t start = 0;
    while (start <= failure.size()) {
      size_t end = failure.find_first_of("\r\n", start);
      if (end == std::string::npos) end = failure.size();
      const std::string part = failure.substr(start, end - start);
      if (!part.empty() && FErrorsShown.count(Plain(part)) == 0) rest += (rest.empty() ? "" : "; ") + part;
      start = end + 1;
    }
    return rest;
  }

private:
  // Compared without a closing full stop: the log says "x." where the error says "x".
  static std::string Plain(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
  }

  std::mutex FLock;
  std::set<std::string> FErrorsShown;
  std::string FLastError;  // the error line just shown, empty after any other line
};

// The final line of a failure: the reason, unless the log has shown it
// already (then the log's lines are the message and nothing is said twice).
int Fail(TConsole& console, TLogPrinter& printer, const std::string& failure, int code = ExitFailed) {
  const std::string rest = printer.NotYetShown(failure);
  if (!rest.empty()) console.Line("video-encode: " + rest);
  return code;
}

// A failure while the task's files are opened: an option the engine does not
// know is a bad command line.
int FailOpening(TConsole& console, TLogPrinter& printer, engine::TFFEncoder& encoder, int result) {
  return Fail(console, printer, encoder.LastErrorText(), result == AVERROR_OPTION_NOT_FOUND ? ExitUsage : ExitFailed);
}

}  // namespace

int RunConversion(const std::vector<std::string>& arguments) {
  TConsole console;
  TLogPrinter printer(console);

  engine::TFFEncoder encoder;
  if (!encoder.LoadLibraries(ProgramFolder() + "LibAV")) return Fail(console, printer, encoder.LastErrorText());

  const engine::TOptionArity arity;
  TFrontEndSwitches switches;
  std::vector<std::string> conversion;
  TCommandLine commandLine;
  std::string error;
  if (!TakeFrontEndSwitches(arguments, arity, switches, conversion, error) ||
      !ParseCommandLine(conversion, arity, commandLine, error)) {
    console.Line("video-encode: " + error);
    console.Line("usage: video-encode [input options] -i INPUT [output options] OUTPUT ...");
    return ExitUsage;
  }
  encoder.SetPreviewVideo(switches.PreviewVideo);
  encoder.SetPreviewAudio(switches.PreviewAudio);
  encoder.SetProgressInterval(switches.StatsPeriodMs);

  // The keyboard is the user's only when the input does not come through it.
  const bool keyboard =
      switches.Keyboard && StandardInputIsTerminal() &&
      std::none_of(commandLine.Inputs.begin(), commandLine.Inputs.end(),
                   [](const TFileArguments& file) { return ReadsStandardInput(file.Name); });
  std::vector<std::string> outputNames;
  for (const TFileArguments& file : commandLine.Outputs) outputNames.push_back(file.Name);
  const std::string refusal =
      OverwriteRefusal(outputNames, switches.Overwrite, keyboard ? TOverwriteQuestion(AskYesNo) : TOverwriteQuestion());
  if (!refusal.empty()) return Fail(console, printer, refusal);

  int task = -1;
  for (const TFileArguments& file : commandLine.Inputs) {
    engine::TInputOptions input;
    input.Options = file.Options;
    // The engine applies -y and -n only to the attachments it extracts: they
    // follow the same rule as the outputs.
    if (switches.Overwrite != TOverwrite::Ask)
      input.Options = (switches.Overwrite == TOverwrite::Always ? "-y " : "-n ") + input.Options;
    const int result = task < 0 ? encoder.AddTask(InputUrl(file.Name), &input)
                                : encoder.AddInput(task, InputUrl(file.Name), &input);
    if (result < 0) return FailOpening(console, printer, encoder, result);
    if (task < 0) task = result;
  }
  for (const TFileArguments& file : commandLine.Outputs) {
    engine::TOutputOptions output;
    output.Options = file.Options;
    const int result = encoder.SetOutput(task, OutputUrl(file.Name), &output);
    if (result < 0) return FailOpening(console, printer, encoder, result);
  }

  bool allTerminated = false;
  engine::TTerminateInfo outcome;
  encoder.SetOnProgress([&console, &switches](engine::TObject*, engine::PProgressInfo info) {
    if (switches.Stats && engine::FFLogger().LogLevel() >= engine::llInfo) console.Progress(ProgressLine(*info));
  });
  encoder.SetOnTerminate([&](engine::TObject*, const engine::TTerminateInfo& info) {
    if (info.TaskIndex >= 0)
      outcome = info;
    else
      allTerminated = true;
  });

  InstallInterruptHandler();
  TQuitKey quitKey(keyboard);
  if (keyboard && switches.Stats && engine::FFLogger().LogLevel() >= engine::llInfo)
    console.Line("Press [q] or Ctrl-C to stop; the output stays playable");
  encoder.StartTask(1);
  bool stopping = false;
  bool quitTyped = false;
  // Events come to this thread; between them, watch for Ctrl-C and "q".
  while (!allTerminated) {
    engine::CheckSynchronize(50);
    engine::PumpPreviewWindows();
    if (stopping) continue;
    quitTyped = quitKey.Pressed();
    if (quitTyped || InterruptRequested()) {
      stopping = true;
      encoder.Stop(false);
    }
  }
  console.EndProgress();
  encoder.ClearTasks();

  if (outcome.Failed) return Fail(console, printer, outcome.ErrorMessage);
  if (stopping || InterruptRequested()) {
    if (quitTyped && !InterruptRequested()) {
      console.Line("video-encode: stopped by q; the output ends where the conversion got to");
      return 0;
    }
    console.Line("video-encode: stopped by signal; the output ends where the conversion got to");
    return ExitInterrupted;
  }
  if (!outcome.Finished) return Fail(console, printer, "the conversion did not finish");
  return 0;
}
