// The hardware device a filter graph's filters may use: the one named by
// the filter_hw_device option, else the only device there is.
#include "hw/hw_device.h"
#include "pipeline/custom_ffmpeg.h"

namespace engine {

namespace {

// The device list's only device. The list is only reached through lookups
// by name or type, and a type with several devices is invisible to the
// lookup by type; next to such a pair a unique device of another type is
// still taken. Each unique device seen is held by the task: one may be the
// device the graph gets, and none may be freed while it is looked at.
THwDevice* OnlyDevice(THwDeviceHolder* holder) {
  THwDevice* found = nullptr;
  for (AVHWDeviceType type = ff::av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); type != AV_HWDEVICE_TYPE_NONE;
       type = ff::av_hwdevice_iterate_types(type)) {
    THwDevice* device = HwDeviceGetByType(type, holder);
    if (device == nullptr) continue;
    if (found != nullptr) return nullptr;
    found = device;
  }
  return found;
}

}  // namespace

int TCustomFFmpeg::HwDeviceSetupForFilter(TFilterGraph* fg) {
  THwDevice* device = FilterHwDeviceName.empty() ? OnlyDevice(&HwDevices)
                                                 : HwDeviceGetByName(FilterHwDeviceName, &HwDevices);
  if (device == nullptr || device->DeviceRef == nullptr || fg->Graph == nullptr) return 0;
  for (unsigned i = 0; i < fg->Graph->nb_filters; ++i) {
    AVFilterContext* filter = fg->Graph->filters[i];
    ff::av_buffer_unref(&filter->hw_device_ctx);
    filter->hw_device_ctx = ff::av_buffer_ref(device->DeviceRef);
    if (filter->hw_device_ctx == nullptr) return AVERROR(ENOMEM);
  }
  return 0;
}

}  // namespace engine
