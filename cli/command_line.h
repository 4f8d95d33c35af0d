#pragma once
// The command line of one conversion:
//   [input options] -i INPUT [[input options] -i INPUT ...] [output options] OUTPUT [[output options] OUTPUT ...]
// Each file's options become one argument text, as the engine takes them.
#include <string>
#include <vector>

#include "engine/option_arity.h"

struct TFileArguments {
  std::string Options;  // argument text
  std::string Name;
};

struct TCommandLine {
  std::vector<TFileArguments> Inputs;  // at least one; the first is the task's own
  std::vector<TFileArguments> Outputs;
};

// False with error set when the arguments do not make one conversion.
bool ParseCommandLine(const std::vector<std::string>& arguments, const engine::TOptionArity& arity,
                      TCommandLine& commandLine, std::string& error);
