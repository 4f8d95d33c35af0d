#pragma once
// One video-convert batch: probe each file, build its task exactly as the
// window's Convert button does, run the tasks one after another and report.
#include "convert_request.h"

class TConsole;

namespace vc {

constexpr int ExitSucceeded = 0;
constexpr int ExitTaskFailed = 1;   // a file or a task failed; the others ran
constexpr int ExitUsage = 2;        // bad command line; nothing ran
constexpr int ExitInterrupted = 130;

// Messages and progress go to console; --dry-run texts to standard output.
int RunConvertBatch(const TConvertRequest& request, TConsole& console);

}  // namespace vc
