#include "log/svt_log_level.h"

#include <cstdlib>
#include <string>

namespace engine {

namespace {

constexpr const char* Variable = "SVT_LOG";
// avutil's levels (AV_LOG_ERROR ...), as the engine keeps them.
constexpr int LibraryError = 16, LibraryWarning = 24, LibraryVerbose = 40, LibraryDebug = 48;

}  // namespace

int SvtLogLevelFor(int libraryLevel) {
  if (libraryLevel < LibraryError) return 0;
  if (libraryLevel < LibraryWarning) return 1;
  if (libraryLevel < LibraryVerbose) return 2;
  if (libraryLevel < LibraryDebug) return 3;
  return 4;
}

void PassLogLevelToSvt(int libraryLevel) {
  // Read once, before the engine's first setting: a level the user gave wins.
  static const bool userLevel = std::getenv(Variable) != nullptr;
  if (userLevel) return;
  setenv(Variable, std::to_string(SvtLogLevelFor(libraryLevel)).c_str(), 1);
}

}  // namespace engine
