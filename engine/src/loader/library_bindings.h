#pragma once
// Binding and unbinding of each library's function pointers.
#include <string>

namespace engine::bindings {

// Looks name up in the module; stores the address (nullptr when missing).
// Throws Exception "Load function %s@%s error: %s" for a missing mandatory one.
void* BindFunction(const std::string& fileName, void* handle, const char* name, bool optional);

void BindAvutil(const std::string& fileName, void* handle);
void UnbindAvutil();
void BindSwscale(const std::string& fileName, void* handle);
void UnbindSwscale();
void BindSwresample(const std::string& fileName, void* handle);
void UnbindSwresample();
void BindAvcodec(const std::string& fileName, void* handle);
void UnbindAvcodec();
void BindAvformat(const std::string& fileName, void* handle);
void UnbindAvformat();
void BindAvfilter(const std::string& fileName, void* handle);
void UnbindAvfilter();
void BindAvdevice(const std::string& fileName, void* handle);
void UnbindAvdevice();
void BindLibc(const std::string& fileName, void* handle);
void UnbindLibc();
void BindSDL2(const std::string& fileName, void* handle);
void UnbindSDL2();
void BindSoundTouch(const std::string& fileName, void* handle);
void UnbindSoundTouch();
// soundtouch_getVersionId() of the bound SoundTouch library, else 0.
unsigned SoundTouchVersion();

void BindLibmfx(const std::string& fileName, void* handle);
void UnbindLibmfx();

}  // namespace engine::bindings
