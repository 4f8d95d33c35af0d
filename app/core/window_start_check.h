#pragma once
// What the window program answers before it opens anything: --version, and a
// start without a display, which Qt would end with an abort and a hint to
// reinstall. Plain C++ (no Qt): it runs before the application object exists.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vc {

struct TEarlyExit {
  int ExitCode = 0;
  std::string Text;  // one line with its end
  bool ToStandardOutput = false;
};

// Reads an environment variable; nullptr when unset.
using TEnvironmentReader = std::function<const char*(const char*)>;

// Set when the program should print Text and end instead of starting. A
// platform chosen with -platform or QT_QPA_PLATFORM that needs no display
// (offscreen, vnc, ...) starts; xcb needs DISPLAY, wayland WAYLAND_DISPLAY,
// and with no platform chosen either one will do.
std::optional<TEarlyExit> WindowStartCheck(const std::vector<std::string>& arguments,
                                           const TEnvironmentReader& environment);

}  // namespace vc
