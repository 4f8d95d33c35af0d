#pragma once
// What the process knows about the bound SDL2 library: its version and the
// names of its audio and video drivers. Refreshed when SDL2 is bound, reset
// (with SDL_Quit) when it is unbound.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class TSDLLoader {
public:
  void Refresh();
  void Reset();

  struct Snapshot {
    uint8_t Major = 0, Minor = 0, Patch = 0;
    std::vector<std::string> AudioDrivers;
    std::vector<std::string> VideoDrivers;
  };
  Snapshot Get() const;

  // SDL's own start-up counting is not thread-safe: the preview's audio
  // player (run thread) and its window (main thread) start and stop their
  // subsystems through these, one at a time. False with SDL's text in error
  // when SDL2 is not bound or the subsystem does not start.
  bool InitSubSystem(uint32_t flags, std::string& error);
  void QuitSubSystem(uint32_t flags);

private:
  mutable std::mutex Lock;
  Snapshot State;
  std::mutex SubSystemLock;
};

TSDLLoader& SDLLoader();

}  // namespace engine
