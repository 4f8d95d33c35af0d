#pragma once
// SDL2, which plays the preview's audio and shows its pictures, is not part
// of the encoder's library set: it is loaded when a preview is switched on.

namespace engine {

// Main thread. Loads and binds SDL2 unless it already is; false when it
// cannot be had (the preview then finds no device and says so).
bool LoadPreviewLibrary();

}  // namespace engine
