/*
 * Decides, before Qt starts, whether the window program should print its version or stop because
 * its platform has no display to open on. The environment is read through the passed reader, so
 * tests need no real environment.
 */
#include "core/window_start_check.h"

#include "program_version.h"

namespace vc {

namespace {

// Exists but empty counts as unset: DISPLAY="" does not make X11 reachable.
bool Set(const TEnvironmentReader& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

std::optional<TEarlyExit> WindowStartCheck(const std::vector<std::string>& arguments,
                                           const TEnvironmentReader& environment) {
  std::string platform;
  if (const char* chosen = environment("QT_QPA_PLATFORM")) platform = chosen;
  // --version answers wherever it appears. A later -platform overrides QT_QPA_PLATFORM, and a
  // trailing -platform with no value is ignored.
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--version")
      return TEarlyExit{0, std::string("video-converter ") + VC_PROGRAM_VERSION + "\n", true};
    if (arguments[i] == "-platform" && i + 1 < arguments.size()) platform = arguments[++i];
  }
  // "xcb:arguments" and "wayland-egl" name the same kinds of display.
  const std::string kind = platform.substr(0, platform.find(':'));
  const bool x11 = Set(environment, "DISPLAY");
  const bool wayland = Set(environment, "WAYLAND_DISPLAY") || Set(environment, "WAYLAND_SOCKET");
  // Any other kind, such as offscreen, stays reachable and starts.
  bool reachable = true;
  if (kind.empty()) reachable = x11 || wayland;
  else if (kind == "xcb") reachable = x11;
  else if (kind.rfind("wayland", 0) == 0) reachable = wayland;
  if (reachable) return std::nullopt;
  // Only the empty, xcb and wayland kinds get here, so the message names what that kind lacks.
  const std::string missing = kind == "xcb" ? "DISPLAY is not set"
                              : kind.empty() ? "DISPLAY and WAYLAND_DISPLAY are not set"
                                             : "WAYLAND_DISPLAY is not set";
  return TEarlyExit{1,
                    "video-converter: no display to open the window on (" + missing +
                        "); start it from a desktop session or under xvfb-run, or convert with video-convert\n",
                    false};
}

}  // namespace vc
