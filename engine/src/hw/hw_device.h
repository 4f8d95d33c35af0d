#pragma once
// The process-wide list of hardware devices. Tasks create devices by text
// ("type[=name][:device[,key=value...]]" or "type[=name]@source") or by type
// and look them up later by name or type; several tasks may do so at once.
// Pointers handed out stay valid until HwDeviceFreeAll.
#include <string>
#include <utility>
#include <vector>

#include "loader/media_headers.h"

namespace engine {

struct THwDevice {
  std::string Name;
  AVHWDeviceType Type = AV_HWDEVICE_TYPE_NONE;
  AVBufferRef* DeviceRef = nullptr;  // owned

  THwDevice() = default;
  THwDevice(std::string name, AVHWDeviceType type, AVBufferRef* deviceRef)
      : Name(std::move(name)), Type(type), DeviceRef(deviceRef) {}
  ~THwDevice();
  THwDevice(const THwDevice&) = delete;
  THwDevice& operator=(const THwDevice&) = delete;
};

// The only device of that type; nullptr when there is none or more than one.
THwDevice* HwDeviceGetByType(AVHWDeviceType type);
THwDevice* HwDeviceGetByName(const std::string& name);

// Creates a device from its text form and appends it to the list. Returns 0
// (setting *out when out is not nullptr) or a negative error code.
int HwDeviceInitFromString(const std::string& text, THwDevice** out);
// Creates a device of that type under its default name; device may be nullptr.
int HwDeviceInitFromType(AVHWDeviceType type, const char* device, THwDevice** out);

// Releases every device and empties the list.
void HwDeviceFreeAll();

// Internal, exposed for tests.
namespace hw_internal {
// typeName followed by the smallest number from 0 not in usedNames; 0 or
// AVERROR(ENOMEM) when 1000 numbers are taken.
int DefaultDeviceName(const char* typeName, const std::vector<std::string>& usedNames,
                      std::string& name);
// Appends a device without creating it; the list takes over deviceRef
// (which may be nullptr).
THwDevice* AppendDevice(const std::string& name, AVHWDeviceType type, AVBufferRef* deviceRef);
}  // namespace hw_internal

}  // namespace engine
