/*
 * Defines one global function pointer in namespace ff for each entry of every library's function
 * list, and fills or clears those pointers from a dlopen handle. Each list is an X-macro taking
 * three callbacks (mandatory, optional, typed), so the same list produces the pointer definitions,
 * a bind procedure that looks each name up with dlsym, and a clear procedure that resets each
 * pointer to nullptr. Each public Bind function binds its library's list and then runs any
 * library-level setup. The matching Unbind undoes that setup where there is one, before the
 * pointers are cleared. BindFunction is the shared lookup.
 */
#include "loader/library_bindings.h"

#include <dlfcn.h>

#include <atomic>

#include "engine/exceptions.h"
#include "loader/ff_api.h"
#include "loader/sdl_state.h"
#include "util/format.h"

namespace ff {
// A mandatory entry takes its pointer type from the global declaration of the same name, so the
// library header's prototype fixes the signature.
#define FF_DEFINE(name) decltype(&::name) name = nullptr;
// std::type_identity_t lets a function pointer type such as int(*)(int) appear before the declared
// name, which the raw type could not.
#define FF_DEFINE_TYPED(name, type) std::type_identity_t<type> name = nullptr;
// Every pointer starts as nullptr, so optional functions and teardown calls can be tested before
// use.
FF_AVUTIL_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_SWSCALE_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_SWRESAMPLE_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_AVCODEC_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_AVFORMAT_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_AVFILTER_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_AVDEVICE_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_LIBC_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_SDL2_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_SOUNDTOUCH_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
FF_LIBMFX_FUNCTIONS(FF_DEFINE, FF_DEFINE_TYPED, FF_DEFINE_TYPED)
#undef FF_DEFINE
#undef FF_DEFINE_TYPED
}  // namespace ff

namespace engine::bindings {

void* BindFunction(const std::string& fileName, void* handle, const char* name, bool optional) {
  // Clears any earlier error first, so the dlerror below reports this lookup and not a stale one.
  dlerror();
  void* address = dlsym(handle, name);
  if (address == nullptr && !optional) {
    const char* reason = dlerror();
    throw Exception(Format("Load function %s@%s error: %s", name, fileName.c_str(),
                           reason ? reason : "undefined symbol"));
  }
  // A missing optional symbol comes back as nullptr.
  return address;
}

namespace {

template <typename Pointer>
void Bind(Pointer& target, const std::string& fileName, void* handle, const char* name,
          bool optional) {
  // Converts the object pointer that dlsym returns into the target's function pointer type, a
  // conversion that dlsym use under POSIX depends on.
  target = reinterpret_cast<Pointer>(BindFunction(fileName, handle, name, optional));
}

}  // namespace

// One bind and one unbind procedure per library, both generated from the list.
#define FF_BIND(name) Bind(ff::name, fileName, handle, #name, false);
// Optional entries ignore their type here, and a missing symbol leaves the pointer nullptr instead
// of throwing.
#define FF_BIND_OPTIONAL(name, type) Bind(ff::name, fileName, handle, #name, true);
#define FF_BIND_TYPED(name, type) Bind(ff::name, fileName, handle, #name, false);
#define FF_CLEAR(name) ff::name = nullptr;
#define FF_CLEAR_TYPED(name, type) ff::name = nullptr;
// FF_BINDERS(Avutil, FF_AVUTIL_FUNCTIONS), for example, yields BindAvutilFunctions and
// ClearAvutilFunctions. Binding stops at the first missing mandatory symbol with an exception,
// leaving the entries before it set, so the clear procedure must still run after a failed bind.
#define FF_BINDERS(Suffix, LIST)                                       \
  static void Bind##Suffix##Functions(const std::string& fileName, void* handle) { \
    LIST(FF_BIND, FF_BIND_OPTIONAL, FF_BIND_TYPED)                    \
  }                                                                   \
  static void Clear##Suffix##Functions() { LIST(FF_CLEAR, FF_CLEAR_TYPED, FF_CLEAR_TYPED) }

FF_BINDERS(Avutil, FF_AVUTIL_FUNCTIONS)
FF_BINDERS(Swscale, FF_SWSCALE_FUNCTIONS)
FF_BINDERS(Swresample, FF_SWRESAMPLE_FUNCTIONS)
FF_BINDERS(Avcodec, FF_AVCODEC_FUNCTIONS)
FF_BINDERS(Avformat, FF_AVFORMAT_FUNCTIONS)
FF_BINDERS(Avfilter, FF_AVFILTER_FUNCTIONS)
FF_BINDERS(Avdevice, FF_AVDEVICE_FUNCTIONS)
FF_BINDERS(Libc, FF_LIBC_FUNCTIONS)
FF_BINDERS(SDL2, FF_SDL2_FUNCTIONS)
FF_BINDERS(SoundTouch, FF_SOUNDTOUCH_FUNCTIONS)
FF_BINDERS(Libmfx, FF_LIBMFX_FUNCTIONS)

void BindAvutil(const std::string& fileName, void* handle) {
  BindAvutilFunctions(fileName, handle);
}

void UnbindAvutil() {
  // The library may stay mapped after it is closed (another user holds it):
  // it must not keep calling into a logger that may be gone by then.
  if (ff::av_log_set_callback && ff::av_log_default_callback)
    ff::av_log_set_callback(ff::av_log_default_callback);
  // Runs after the callback is restored, because clearing nulls the very pointers that restoring
  // calls.
  ClearAvutilFunctions();
}

void BindSwscale(const std::string& fileName, void* handle) { BindSwscaleFunctions(fileName, handle); }
void UnbindSwscale() { ClearSwscaleFunctions(); }
void BindSwresample(const std::string& fileName, void* handle) {
  BindSwresampleFunctions(fileName, handle);
}
void UnbindSwresample() { ClearSwresampleFunctions(); }
void BindAvcodec(const std::string& fileName, void* handle) { BindAvcodecFunctions(fileName, handle); }
void UnbindAvcodec() { ClearAvcodecFunctions(); }

void BindAvformat(const std::string& fileName, void* handle) {
  BindAvformatFunctions(fileName, handle);
  // Network setup runs once all avformat pointers are bound; UnbindAvformat pairs it with
  // network_deinit.
  ff::avformat_network_init();
}

void UnbindAvformat() {
  // Tested for null because unbinding also runs after a bind that threw part way.
  if (ff::avformat_network_deinit) ff::avformat_network_deinit();
  ClearAvformatFunctions();
}

void BindAvfilter(const std::string& fileName, void* handle) {
  BindAvfilterFunctions(fileName, handle);
}
void UnbindAvfilter() { ClearAvfilterFunctions(); }

void BindAvdevice(const std::string& fileName, void* handle) {
  BindAvdeviceFunctions(fileName, handle);
  // Registers the devices with avformat; UnbindAvdevice has no matching undo and only clears the
  // pointers.
  ff::avdevice_register_all();
}
void UnbindAvdevice() { ClearAvdeviceFunctions(); }

void BindLibc(const std::string& fileName, void* handle) { BindLibcFunctions(fileName, handle); }
void UnbindLibc() { ClearLibcFunctions(); }

void BindSDL2(const std::string& fileName, void* handle) {
  BindSDL2Functions(fileName, handle);
  SDLLoader().Refresh();
}

void UnbindSDL2() {
  // Reset runs while the SDL pointers are still set, and Refresh runs again once they are cleared,
  // mirroring the bind order.
  SDLLoader().Reset();
  ClearSDL2Functions();
  SDLLoader().Refresh();
}

namespace {
// Atomic so SoundTouchVersion can be read from any thread without a lock; 0 stands for no library
// bound.
std::atomic<unsigned> BoundSoundTouchVersion{0};
}

unsigned SoundTouchVersion() { return BoundSoundTouchVersion; }

void BindSoundTouch(const std::string& fileName, void* handle) {
  BindSoundTouchFunctions(fileName, handle);
  // Read once, right after binding, because the call needs the freshly set pointer.
  BoundSoundTouchVersion = ff::soundtouch_getVersionId();
}

void UnbindSoundTouch() {
  // Zeroed before the pointers are cleared, so a reader never sees a version without bound
  // functions.
  BoundSoundTouchVersion = 0;
  ClearSoundTouchFunctions();
}

void BindLibmfx(const std::string& fileName, void* handle) { BindLibmfxFunctions(fileName, handle); }
void UnbindLibmfx() { ClearLibmfxFunctions(); }

}  // namespace engine::bindings
