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

private:
  mutable std::mutex Lock;
  Snapshot State;
};

TSDLLoader& SDLLoader();

}  // namespace engine
