#include "software_vulkan.h"

#include <dlfcn.h>

#include "loader/ff_api.h"

namespace {

// Mesa's software Vulkan driver keeps memory across instances, reached from
// its own globals, and the Vulkan loader unloads it with the last instance;
// the leak checker would then take that memory for leaked. Kept mapped from
// the start of every test process (any test may make an instance, even one
// whose device creation fails), its globals stay visible.
const bool DriverKept = dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE) != nullptr;

}  // namespace

bool CanCreateVulkanDevice() {
  (void)DriverKept;
  AVBufferRef* ref = nullptr;
  const int error = ff::av_hwdevice_ctx_create(&ref, AV_HWDEVICE_TYPE_VULKAN, nullptr, nullptr, 0);
  ff::av_buffer_unref(&ref);
  return error >= 0;
}
