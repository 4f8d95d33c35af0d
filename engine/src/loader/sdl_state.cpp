/*
 * Keeps a lock-guarded snapshot of the bound SDL2 library's version and driver names, rebuilt by
 * Refresh and emptied by Reset. Subsystem start and stop are serialised on a second mutex, so they
 * never wait on snapshot readers. Each SDL call is made only when its function pointer is bound.
 */
#include "loader/sdl_state.h"

#include "loader/ff_api.h"

namespace engine {

void TSDLLoader::Refresh() {
  std::lock_guard<std::mutex> guard(Lock);
  // Starts from an empty snapshot, so a group whose functions are unbound reads as zero or empty
  // instead of keeping older values.
  State = Snapshot();
  if (ff::SDL_GetVersion) {
    SDL_version version{};
    ff::SDL_GetVersion(&version);
    State.Major = version.major;
    State.Minor = version.minor;
    State.Patch = version.patch;
  }
  if (ff::SDL_GetNumAudioDrivers && ff::SDL_GetAudioDriver) {
    // Driver names that come back null are skipped, so a list can be shorter than the reported
    // count.
    for (int i = 0, n = ff::SDL_GetNumAudioDrivers(); i < n; ++i)
      if (const char* name = ff::SDL_GetAudioDriver(i)) State.AudioDrivers.emplace_back(name);
  }
  if (ff::SDL_GetNumVideoDrivers && ff::SDL_GetVideoDriver) {
    for (int i = 0, n = ff::SDL_GetNumVideoDrivers(); i < n; ++i)
      if (const char* name = ff::SDL_GetVideoDriver(i)) State.VideoDrivers.emplace_back(name);
  }
}

void TSDLLoader::Reset() {
  std::lock_guard<std::mutex> guard(Lock);
  State = Snapshot();
  if (ff::SDL_Quit) ff::SDL_Quit();
}

bool TSDLLoader::InitSubSystem(uint32_t flags, std::string& error) {
  std::lock_guard<std::mutex> guard(SubSystemLock);
  if (!ff::SDL_InitSubSystem) {
    error = "SDL2 library not loaded.";
    return false;
  }
  if (ff::SDL_InitSubSystem(flags) == 0) return true;
  const char* text = ff::SDL_GetError ? ff::SDL_GetError() : nullptr;
  error = text && *text ? text : "SDL_InitSubSystem() failed";
  return false;
}

void TSDLLoader::QuitSubSystem(uint32_t flags) {
  std::lock_guard<std::mutex> guard(SubSystemLock);
  if (ff::SDL_QuitSubSystem) ff::SDL_QuitSubSystem(flags);
}

TSDLLoader::Snapshot TSDLLoader::Get() const {
  std::lock_guard<std::mutex> guard(Lock);
  return State;
}

TSDLLoader& SDLLoader() {
  static TSDLLoader instance;
  return instance;
}

}  // namespace engine
