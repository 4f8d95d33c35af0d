#pragma once
// The process-wide list of hardware devices. Tasks create devices by text
// ("type[=name][:device[,key=value...]]" or "type[=name]@source") or by type
// and look them up later by name or type; several tasks may do so at once.
//
// A task holds the devices it creates or looks up through its
// THwDeviceHolder: a device stays in the list while any task holds it, and
// leaves it when the last holder lets go, so that the end of one task never
// frees a device that another task (running, or parsed and waiting to run)
// still uses. Pointers handed out to a holder stay valid while it holds the
// device; other pointers stay valid while the device is in the list.
#include <memory>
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

private:
  friend struct THwDeviceList;
  int Holders = 0;  // guarded by the list's lock
};

// The devices one task uses. Holding is idempotent; Release lets go of all
// of them, and frees those no other holder has.
class THwDeviceHolder {
public:
  THwDeviceHolder() = default;
  ~THwDeviceHolder() { Release(); }
  THwDeviceHolder(const THwDeviceHolder&) = delete;
  THwDeviceHolder& operator=(const THwDeviceHolder&) = delete;

  void Release();
  bool Holds(const THwDevice* device) const;
  size_t Count() const;

private:
  friend struct THwDeviceList;
  std::vector<std::shared_ptr<THwDevice>> Held;  // guarded by the list's lock
};

// The only device of that type; nullptr when there is none or more than one.
// With a holder, the device found is held by it.
THwDevice* HwDeviceGetByType(AVHWDeviceType type, THwDeviceHolder* holder = nullptr);
THwDevice* HwDeviceGetByName(const std::string& name, THwDeviceHolder* holder = nullptr);

// Creates a device from its text form and appends it to the list, held by
// holder when one is given (else it stays listed until HwDeviceFreeAll). Returns 0 (setting *out when out is not nullptr)
// or a negative error code.
int HwDeviceInitFromString(const std::string& text, THwDevice** out, THwDeviceHolder* holder = nullptr);
// Creates a device of that type under its default name; device may be nullptr.
int HwDeviceInitFromType(AVHWDeviceType type, const char* device, THwDevice** out,
                         THwDeviceHolder* holder = nullptr);

// Empties the list. Devices that holders still have stay alive (out of the
// list) until the last of them lets go; the others are released here.
void HwDeviceFreeAll();

// Internal, exposed for tests.
namespace hw_internal {
// typeName followed by the smallest number from 0 not in usedNames; 0 or
// AVERROR(ENOMEM) when 1000 numbers are taken.
int DefaultDeviceName(const char* typeName, const std::vector<std::string>& usedNames,
                      std::string& name);
// Appends a device without creating it; the list takes over deviceRef
// (which may be nullptr). A device added without a holder stays listed
// until HwDeviceFreeAll.
THwDevice* AppendDevice(const std::string& name, AVHWDeviceType type, AVBufferRef* deviceRef,
                        THwDeviceHolder* holder = nullptr);
}  // namespace hw_internal

}  // namespace engine
