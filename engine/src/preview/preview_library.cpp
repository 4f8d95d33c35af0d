/*
 * Loads SDL2 through the shared loader only when it is not loaded yet.
 */
#include "preview/preview_library.h"

#include "engine/loader.h"

namespace engine {

bool LoadPreviewLibrary() {
  TFFLoader& loader = FFLoader();
  return loader.IsLibLoaded(libSDL2) || loader.LoadLib(libSDL2);
}

}  // namespace engine
