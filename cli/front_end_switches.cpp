/*
 * Splits the command line into the front end's own switches, which set fields of
 * TFrontEndSwitches, and everything else, which goes to rest in its original order for the engine.
 * The arity keeps each option paired with its value, so a value spelt like a switch is never taken
 * as one.
 */
#include "front_end_switches.h"

#include <cmath>
#include <cstdlib>

namespace {

// Seconds as the reference command line takes them: a positive decimal number.
bool ParsePeriod(const std::string& text, int& milliseconds) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text, so "2s" or "1,5" fail, and isfinite rejects inf and nan.
  if (end == nullptr || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) return false;
  milliseconds = static_cast<int>(std::lround(seconds * 1000));
  // Rounded to milliseconds, then raised to at least 10: "0.5" gives 500, and "0.004" gives 4,
  // which becomes 10.
  if (milliseconds < 10) milliseconds = 10;
  return true;
}

}  // namespace

bool TakeFrontEndSwitches(const std::vector<std::string>& arguments, const engine::TOptionArity& arity,
                          TFrontEndSwitches& switches, std::vector<std::string>& rest, std::string& error) {
  rest.clear();
  bool yes = false, no = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--preview-video") {
      switches.PreviewVideo = true;
    } else if (argument == "--preview-audio") {
      switches.PreviewAudio = true;
    } else if (argument == "-y") {
      yes = true;
    } else if (argument == "-n") {
      no = true;
    } else if (argument == "-nostats" || argument == "-stats") {
      // The later spelling wins: "-nostats -stats" leaves Stats true.
      switches.Stats = argument == "-stats";
    } else if (argument == "-nostdin" || argument == "-stdin") {
      switches.Keyboard = argument == "-stdin";
    } else if (argument == "-stats_period") {
      if (i + 1 >= arguments.size()) {
        error = "missing value for option -stats_period";
        return false;
      }
      if (!ParsePeriod(arguments[++i], switches.StatsPeriodMs)) {
        error = "invalid value \"" + arguments[i] + "\" for -stats_period (seconds, greater than 0)";
        return false;
      }
    } else {
      rest.push_back(argument);
      const bool option = argument.size() > 1 && argument[0] == '-';
      // "-i" always takes the next argument; any other option takes it only when the arity says
      // its name, without the dash, takes a value. A lone "-" is no option.
      if (option && i + 1 < arguments.size() && (argument == "-i" || arity.TakesValue(argument.substr(1))))
        rest.push_back(arguments[++i]);
    }
  }
  // Checked after the loop, so the order of -y and -n does not matter.
  if (yes && no) {
    error = "both -y and -n given: choose one";
    return false;
  }
  switches.Overwrite = yes ? TOverwrite::Always : no ? TOverwrite::Never : TOverwrite::Ask;
  return true;
}
