/*
 * Splits the arguments into input and output files: options gather in current until "-i NAME"
 * closes an input or a bare argument closes an output, so each file takes the options written
 * since the file before it. Each option is quoted alone and joined by spaces; when the arity says
 * an option takes a value, the next argument is swallowed as that value, even if it starts with
 * '-'.
 */
#include "command_line.h"

#include "engine/argument_quoting.h"

using engine::QuoteArgument;

bool ParseCommandLine(const std::vector<std::string>& arguments, const engine::TOptionArity& arity,
                      TCommandLine& commandLine, std::string& error) {
  // Starts from an empty result, so nothing from an earlier call remains.
  commandLine = TCommandLine();
  TFileArguments current;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-i") {
      if (i + 1 >= arguments.size()) {
        error = "missing file name after -i";
        return false;
      }
      // Every input is opened before the outputs that map its streams.
      if (!commandLine.Outputs.empty()) {
        error = "input " + arguments[i + 1] + " after an output file: inputs come first";
        return false;
      }
      commandLine.Inputs.push_back({current.Options, arguments[++i]});
      current = TFileArguments();
      continue;
    }
    // A lone "-" is not taken as an option: it falls through to the file name branch.
    if (argument.size() > 1 && argument[0] == '-') {
      current.Options += (current.Options.empty() ? "" : " ") + QuoteArgument(argument);
      if (arity.TakesValue(argument.substr(1))) {
        if (i + 1 >= arguments.size()) {
          error = "missing value for option " + argument;
          return false;
        }
        current.Options += " " + QuoteArgument(arguments[++i]);
      }
      continue;
    }
    if (commandLine.Inputs.empty()) {
      error = "an input file must come first (-i INPUT)";
      return false;
    }
    current.Name = argument;
    commandLine.Outputs.push_back(current);
    current = TFileArguments();
  }
  if (commandLine.Inputs.empty()) {
    error = "no input file given (-i INPUT)";
    return false;
  }
  if (commandLine.Outputs.empty()) {
    error = "At least one output file must be specified";
    return false;
  }
  // Trailing options with no file after them are refused rather than dropped; for example "-i
  // a.mp4 out.mp4 -an" fails here.
  if (!current.Options.empty()) {
    error = "options after the last output file: " + current.Options;
    return false;
  }
  return true;
}
