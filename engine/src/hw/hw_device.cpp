#include "hw/hw_device.h"

#include <memory>
#include <mutex>

#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

struct THwDeviceList {
  // Serialises creation and release, so that a name checked as free is still
  // free when the device is appended, and a source device is not released
  // while another device is derived from it. Taken before ListLock.
  std::mutex InitLock;
  // Guards Items, every device's holder count and every holder's devices;
  // lookups take only this one and never wait for a creation.
  std::mutex ListLock;
  std::vector<std::shared_ptr<THwDevice>> Items;

  static THwDeviceList& Get() {
    static THwDeviceList list;
    return list;
  }

  // Needs ListLock held.
  static THwDevice* Hold(const std::shared_ptr<THwDevice>& device, THwDeviceHolder* holder) {
    if (holder != nullptr) {
      bool held = false;
      for (const auto& mine : holder->Held)
        if (mine == device) held = true;
      if (!held) {
        holder->Held.push_back(device);
        ++device->Holders;
      }
    }
    return device.get();
  }

  THwDevice* Append(const std::shared_ptr<THwDevice>& device, THwDeviceHolder* holder) {
    // Added for no task: the list holds it itself, until HwDeviceFreeAll.
    if (holder == nullptr) device->Holders = 1;
    std::lock_guard<std::mutex> guard(ListLock);
    Items.push_back(device);
    return Hold(device, holder);
  }

  // Needs ListLock held.
  THwDevice* FindByName(const std::string& name, THwDeviceHolder* holder) {
    for (const auto& device : Items)
      if (device->Name == name) return Hold(device, holder);
    return nullptr;
  }

  // The holder's devices, and those of them that nobody holds any longer
  // taken out of the list; both to be destroyed by the caller, outside the
  // locks, since tearing a device down may take a while.
  void Release(THwDeviceHolder& holder, std::vector<std::shared_ptr<THwDevice>>& dropped) {
    std::lock_guard<std::mutex> initGuard(InitLock);
    std::lock_guard<std::mutex> guard(ListLock);
    for (auto& device : holder.Held) {
      if (--device->Holders > 0) continue;
      std::erase(Items, device);
    }
    dropped.swap(holder.Held);
  }
};

void THwDeviceHolder::Release() {
  std::vector<std::shared_ptr<THwDevice>> dropped;
  THwDeviceList::Get().Release(*this, dropped);
}

bool THwDeviceHolder::Holds(const THwDevice* device) const {
  std::lock_guard<std::mutex> guard(THwDeviceList::Get().ListLock);
  for (const auto& mine : Held)
    if (mine.get() == device) return true;
  return false;
}

size_t THwDeviceHolder::Count() const {
  std::lock_guard<std::mutex> guard(THwDeviceList::Get().ListLock);
  return Held.size();
}

namespace {

THwDeviceList& Devices() { return THwDeviceList::Get(); }

THwDevice* FindByName(const std::string& name, THwDeviceHolder* holder = nullptr) {
  THwDeviceList& list = Devices();
  std::lock_guard<std::mutex> guard(list.ListLock);
  return list.FindByName(name, holder);
}

// Needs InitLock held, so that the name stays free until the device is added.
int DefaultName(AVHWDeviceType type, std::string& name) {
  THwDeviceList& list = Devices();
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

THwDevice* HwDeviceGetByType(AVHWDeviceType type, THwDeviceHolder* holder) {
  THwDeviceList& list = Devices();
  std::lock_guard<std::mutex> guard(list.ListLock);
  const std::shared_ptr<THwDevice>* found = nullptr;
  for (const auto& device : list.Items) {
    if (device->Type != type) continue;
    // Two of a kind: the caller has to pick one by name.
    if (found != nullptr) return nullptr;
    found = &device;
  }
  return found ? THwDeviceList::Hold(*found, holder) : nullptr;
}

THwDevice* HwDeviceGetByName(const std::string& name, THwDeviceHolder* holder) { return FindByName(name, holder); }

int HwDeviceInitFromString(const std::string& text, THwDevice** out, THwDeviceHolder* holder) {
  THwDeviceList& list = Devices();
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

  THwDevice* device = hw_internal::AppendDevice(name, type, deviceRef, holder);
  if (out != nullptr) *out = device;
  return 0;
}

int HwDeviceInitFromType(AVHWDeviceType type, const char* device, THwDevice** out, THwDeviceHolder* holder) {
  THwDeviceList& list = Devices();
  std::lock_guard<std::mutex> initGuard(list.InitLock);

  std::string name;
  int error = DefaultName(type, name);
  if (error < 0) return error;
  AVBufferRef* deviceRef = nullptr;
  error = ff::av_hwdevice_ctx_create(&deviceRef, type, device, nullptr, 0);
  if (error < 0) return CreationFailed(error);

  THwDevice* created = hw_internal::AppendDevice(name, type, deviceRef, holder);
  if (out != nullptr) *out = created;
  return 0;
}

void HwDeviceFreeAll() {
  THwDeviceList& list = Devices();
  std::lock_guard<std::mutex> initGuard(list.InitLock);
  std::vector<std::shared_ptr<THwDevice>> released;
  {
    std::lock_guard<std::mutex> guard(list.ListLock);
    released.swap(list.Items);
  }
  // Released here, outside ListLock: tearing a device down may take a while.
  // Devices a holder still has go when it lets go of them.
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

THwDevice* AppendDevice(const std::string& name, AVHWDeviceType type, AVBufferRef* deviceRef,
                        THwDeviceHolder* holder) {
  return Devices().Append(std::make_shared<THwDevice>(name, type, deviceRef), holder);
}

}  // namespace hw_internal

}  // namespace engine
