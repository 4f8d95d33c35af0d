#include "hw/hw_device.h"

#include <memory>
#include <mutex>

#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

namespace {

struct TDeviceList {
  // Serialises creation and release, so that a name checked as free is still
  // free when the device is appended, and a source device is not released
  // while another device is derived from it. Taken before ListLock.
  std::mutex InitLock;
  // Guards Items; lookups take only this one and never wait for a creation.
  std::mutex ListLock;
  std::vector<std::unique_ptr<THwDevice>> Items;
};

TDeviceList& Devices() {
  static TDeviceList list;
  return list;
}

THwDevice* FindByName(const std::string& name) {
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> guard(list.ListLock);
  for (const auto& device : list.Items)
    if (device->Name == name) return device.get();
  return nullptr;
}

// Needs InitLock held, so that the name stays free until the device is added.
int DefaultName(AVHWDeviceType type, std::string& name) {
  TDeviceList& list = Devices();
  std::vector<std::string> used;
  {
    std::lock_guard<std::mutex> guard(list.ListLock);
    for (const auto& device : list.Items) used.push_back(device->Name);
  }
  const char* typeName = ff::av_hwdevice_get_type_name(type);
  return hw_internal::DefaultDeviceName(typeName ? typeName : "", used, name);
}

int RejectDeviceText(const std::string& text, const char* reason) {
  ff::av_log(nullptr, AV_LOG_ERROR, "Invalid device specification \"%s\": %s\n", text.c_str(),
             reason);
  return AVERROR(EINVAL);
}

int CreationFailed(int error) {
  ff::av_log(nullptr, AV_LOG_ERROR, "Device creation failed: %d.\n", error);
  return error;
}

struct TDictionary {
  AVDictionary* Dict = nullptr;
  TDictionary() = default;
  ~TDictionary() {
    if (Dict != nullptr) ff::av_dict_free(&Dict);
  }
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;
};

}  // namespace

THwDevice::~THwDevice() {
  // At process end the libraries may already be unbound; the reference then
  // goes with the process.
  if (DeviceRef != nullptr && ff::av_buffer_unref != nullptr) ff::av_buffer_unref(&DeviceRef);
}

THwDevice* HwDeviceGetByType(AVHWDeviceType type) {
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> guard(list.ListLock);
  THwDevice* found = nullptr;
  for (const auto& device : list.Items) {
    if (device->Type != type) continue;
    // Two of a kind: the caller has to pick one by name.
    if (found != nullptr) return nullptr;
    found = device.get();
  }
  return found;
}

THwDevice* HwDeviceGetByName(const std::string& name) { return FindByName(name); }

int HwDeviceInitFromString(const std::string& text, THwDevice** out) {
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> initGuard(list.InitLock);

  size_t pos = text.find_first_of(":=@");
  const std::string typeName = text.substr(0, pos);
  const AVHWDeviceType type = ff::av_hwdevice_find_type_by_name(typeName.c_str());
  if (type == AV_HWDEVICE_TYPE_NONE) return RejectDeviceText(text, "unknown device type");

  std::string name;
  if (pos != std::string::npos && text[pos] == '=') {
    const size_t nameEnd = text.find_first_of(":@", pos + 1);
    name = text.substr(pos + 1, nameEnd == std::string::npos ? std::string::npos : nameEnd - pos - 1);
    if (FindByName(name) != nullptr) return RejectDeviceText(text, "named device already exists");
    pos = nameEnd;
  } else {
    const int error = DefaultName(type, name);
    if (error < 0) return error;
  }

  AVBufferRef* deviceRef = nullptr;
  int error = 0;
  if (pos == std::string::npos) {
    error = ff::av_hwdevice_ctx_create(&deviceRef, type, nullptr, nullptr, 0);
  } else if (text[pos] == ':') {
    const std::string rest = text.substr(pos + 1);
    const size_t comma = rest.find(',');
    const std::string device = rest.substr(0, comma);
    TDictionary options;
    if (comma != std::string::npos &&
        ff::av_dict_parse_string(&options.Dict, rest.c_str() + comma + 1, "=", ",", 0) < 0)
      return RejectDeviceText(text, "failed to parse options");
    error = ff::av_hwdevice_ctx_create(&deviceRef, type, device.c_str(), options.Dict, 0);
  } else if (text[pos] == '@') {
    THwDevice* source = FindByName(text.substr(pos + 1));
    if (source == nullptr) return RejectDeviceText(text, "invalid source device name");
    error = ff::av_hwdevice_ctx_create_derived(&deviceRef, type, source->DeviceRef, 0);
  } else {
    return RejectDeviceText(text, "parse error");
  }
  if (error < 0) return CreationFailed(error);

  THwDevice* device = hw_internal::AppendDevice(name, type, deviceRef);
  if (out != nullptr) *out = device;
  return 0;
}

int HwDeviceInitFromType(AVHWDeviceType type, const char* device, THwDevice** out) {
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> initGuard(list.InitLock);

  std::string name;
  int error = DefaultName(type, name);
  if (error < 0) return error;
  AVBufferRef* deviceRef = nullptr;
  error = ff::av_hwdevice_ctx_create(&deviceRef, type, device, nullptr, 0);
  if (error < 0) return CreationFailed(error);

  THwDevice* created = hw_internal::AppendDevice(name, type, deviceRef);
  if (out != nullptr) *out = created;
  return 0;
}

void HwDeviceFreeAll() {
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> initGuard(list.InitLock);
  std::vector<std::unique_ptr<THwDevice>> released;
  {
    std::lock_guard<std::mutex> guard(list.ListLock);
    released.swap(list.Items);
  }
  // Released here, outside ListLock: tearing a device down may take a while.
  released.clear();
}

namespace hw_internal {

int DefaultDeviceName(const char* typeName, const std::vector<std::string>& usedNames,
                      std::string& name) {
  for (int index = 0; index < 1000; ++index) {
    std::string candidate = Format("%s%d", typeName, index);
    bool taken = false;
    for (const std::string& used : usedNames)
      if (used == candidate) {
        taken = true;
        break;
      }
    if (!taken) {
      name = std::move(candidate);
      return 0;
    }
  }
  return AVERROR(ENOMEM);
}

THwDevice* AppendDevice(const std::string& name, AVHWDeviceType type, AVBufferRef* deviceRef) {
  auto device = std::make_unique<THwDevice>(name, type, deviceRef);
  THwDevice* result = device.get();
  TDeviceList& list = Devices();
  std::lock_guard<std::mutex> guard(list.ListLock);
  list.Items.push_back(std::move(device));
  return result;
}

}  // namespace hw_internal

}  // namespace engine
