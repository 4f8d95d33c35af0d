/*
 * Returns a loaded library's version as dotted text, or an empty string when the index is not
 * loaded or not known.
 */
#include "engine/version_info.h"

#include "engine/loader.h"
#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

namespace {

std::string Packed(unsigned (*versionOf)()) {
  if (versionOf == nullptr) return std::string();
  const unsigned v = versionOf();
  // The packed value holds major from bit 16 up, minor in bits 8 to 15 and patch in the low byte:
  // 0x3A0B64 gives "58.11.100".
  return Format("%u.%u.%u", v >> 16, (v >> 8) & 0xFF, v & 0xFF);
}

}  // namespace

std::string LibraryVersionText(int index) {
  if (!FFLoader().IsLibLoaded(index)) return std::string();
  switch (index) {
    case libAvutil: return Packed(ff::avutil_version);
    case libSwscale: return Packed(ff::swscale_version);
    case libSwresample: return Packed(ff::swresample_version);
    case libAvcodec: return Packed(ff::avcodec_version);
    case libAvformat: return Packed(ff::avformat_version);
    case libAvfilter: return Packed(ff::avfilter_version);
    case libAvdevice: return Packed(ff::avdevice_version);
    case libSDL2: {
      SDL_version v{};
      ff::SDL_GetVersion(&v);
      return Format("%u.%u.%u", v.major, v.minor, v.patch);
    }
    // SoundTouch supplies its own version string, returned as is.
    case libSoundTouch: return ff::soundtouch_getVersionString();
    default: return std::string();
  }
}

}  // namespace engine
