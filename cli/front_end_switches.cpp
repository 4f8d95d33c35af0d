#include "front_end_switches.h"

std::vector<std::string> TakeFrontEndSwitches(const std::vector<std::string>& arguments, TFrontEndSwitches& switches) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--preview-video") {
      switches.PreviewVideo = true;
    } else if (argument == "--preview-audio") {
      switches.PreviewAudio = true;
    } else {
      rest.push_back(argument);
      // A value is never a switch, even one spelt like it (a file name).
      if (argument == "-i" && i + 1 < arguments.size()) rest.push_back(arguments[++i]);
    }
  }
  return rest;
}
