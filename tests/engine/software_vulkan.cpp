#include "software_vulkan.h"

#include <dlfcn.h>

#include "loader/ff_api.h"

void KeepSoftwareVulkanDriver() {
  // Mesa's software Vulkan driver keeps memory across instances, reached from
  // its own globals, and the Vulkan loader unloads it with the last instance;
  // the leak checker would then take that memory for leaked. Kept mapped for
  // the rest of the process, its globals stay visible. Only the device tests
  // load it: with its compiler in the process, the race-detector build's
  // scaler gives other pictures.
  static const bool kept = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE) != nullptr;
  (void)kept;
}

bool CanCreateVulkanDevice() {
  KeepSoftwareVulkanDriver();
  AVBufferRef* ref = nullptr;
  const int error = ff::av_hwdevice_ctx_create(&ref, AV_HWDEVICE_TYPE_VULKAN, nullptr, nullptr, 0);
  ff::av_buffer_unref(&ref);
  return error >= 0;
}
