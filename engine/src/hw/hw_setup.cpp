// Hardware at run time: devices for decoders and encoders, the decoder
// callbacks that negotiate a hardware pixel format, the copy of hardware
// pictures into system memory, and the Quick Sync decoder set-up.
#include <exception>
#include <new>

#include "engine/logger.h"
#include "hw/hw_device.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

extern "C" {
#include <libavutil/hwcontext_qsv.h>
}

namespace engine {

namespace {

// Values of TInputStream::HwaccelId.
constexpr int HwaccelNone = 0;
// HwaccelAuto tries each hardware type the decoder lists, and HwaccelGeneric uses
// HwaccelDeviceType as given. Any other value, HwaccelNone included, leaves HwDeviceSetupForDecode
// to attach only a named device or a device matched by codec.
constexpr int HwaccelAuto = 1;
constexpr int HwaccelGeneric = 2;
constexpr int HwaccelQsv = 4;

// A row of Hwaccels. GetFormat matches PixFmt against each format the decoder offers, and when Id
// equals the stream's HwaccelId it calls Init on the codec context before accepting that format.
struct THwaccel {
  const char* Name;
  int (*Init)(AVCodecContext* ctx);
  int Id;
  AVPixelFormat PixFmt;
};

// Accelerators with their own decoder set-up; the empty row ends the table.
const THwaccel Hwaccels[] = {
    {"qsv", &TCustomFFmpeg::QsvInit, HwaccelQsv, AV_PIX_FMT_QSV},
    {nullptr, nullptr, HwaccelNone, AV_PIX_FMT_NONE},
};

// Scans up to the row whose Name is nullptr, so the end row's PixFmt is never compared. Any format
// without a row, here every format but AV_PIX_FMT_QSV, gives nullptr.
const THwaccel* FindHwaccel(AVPixelFormat format) {
  for (const THwaccel* hwaccel = Hwaccels; hwaccel->Name != nullptr; ++hwaccel)
    if (hwaccel->PixFmt == format) return hwaccel;
  return nullptr;
}

// Never nullptr, so it can go straight into a %s argument of av_log; a type the library has no
// name for prints as none.
const char* TypeName(AVHWDeviceType type) {
  const char* name = ff::av_hwdevice_get_type_name(type);
  return name ? name : "none";
}

// The only device of a type the codec can use through a device context.
THwDevice* MatchDeviceByCodec(const AVCodec* codec, THwDeviceHolder* holder) {
  // Walks the codec's configs in order until avcodec_get_hw_config returns nullptr. A type with no
  // listed device, or with two, is skipped and the next config is tried, and only the device
  // actually returned gets held.
  for (int i = 0;; ++i) {
    const AVCodecHWConfig* config = ff::avcodec_get_hw_config(codec, i);
    if (config == nullptr) return nullptr;
    if (!(config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) continue;
    if (THwDevice* device = HwDeviceGetByType(config->device_type, holder)) return device;
  }
}

// Creates the Quick Sync device unless one exists, under the first free
// "qsvN" name, held by the stream's task so that its end releases it.
int GetQsvDevice(const TInputStream* ist, THwDevice** out) {
  // Without a task the new device has no holder, so it stays listed until HwDeviceFreeAll.
  THwDeviceHolder* holder = ist->Task != nullptr ? &ist->Task->HwDevices : nullptr;
  // An existing device is reused only when exactly one QSV device is listed; with two listed this
  // gives nullptr and yet another one is created.
  if (THwDevice* existing = HwDeviceGetByType(AV_HWDEVICE_TYPE_QSV, holder)) {
    *out = existing;
    return 0;
  }
  AVDictionary* options = nullptr;
  if (ist->Task != nullptr && !ist->Task->QsvDevice.empty())
    ff::av_dict_set(&options, "child_device", ist->Task->QsvDevice.c_str(), 0);
  AVBufferRef* deviceRef = nullptr;
  const int result = ff::av_hwdevice_ctx_create(&deviceRef, AV_HWDEVICE_TYPE_QSV,
                                                ist->HwaccelDevice.empty() ? nullptr : ist->HwaccelDevice.c_str(),
                                                options, 0);
  // The options are freed right after creation whether it succeeded or not, so no path keeps them.
  ff::av_dict_free(&options);
  if (result < 0) {
    ff::av_log(nullptr, AV_LOG_ERROR, "Error creating a QSV device\n");
    return result;
  }
  // Same numbering as hw_internal::DefaultDeviceName: with qsv0 and qsv1 listed, index 2 gives
  // qsv2. The lookup passes no holder, so checking a name holds nothing.
  for (int index = 0; index < 1000; ++index) {
    const std::string name = Format("qsv%d", index);
    if (HwDeviceGetByName(name) == nullptr) {
      *out = hw_internal::AppendDevice(name, AV_HWDEVICE_TYPE_QSV, deviceRef, holder);
      return 0;
    }
  }
  // When all 1000 names are taken the new device context is released here, since nothing else owns
  // deviceRef yet.
  ff::av_buffer_unref(&deviceRef);
  return AVERROR(ENOMEM);
}

// For the callbacks the decoder makes from inside the C library, which
// cannot pass an exception on: logs the one being handled and gives the
// error code to return in its place. Never throws.
int ReportEscapedException(AVCodecContext* ctx, const char* callback) noexcept {
  const char* what = "unknown exception";
  int error = AVERROR_EXTERNAL;
  try {
    // The bare throw rethrows the exception being handled, so this must be called from inside a
    // catch handler; with none active it would call std::terminate.
    throw;
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, from which std::bad_alloc derives; in the other order it would
    // report AVERROR_EXTERNAL instead of ENOMEM.
    what = "out of memory";
    error = AVERROR(ENOMEM);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  ff::av_log(ctx, AV_LOG_ERROR, "%s failed: %s\n", callback, what);
  return error;
}

}  // namespace

// Picks a device for the decoder, holds it in HwDevices and gives DecCtx its own reference in
// hw_device_ctx. It returns a negative code only when a generic request cannot be created, when a
// named device has the wrong type, or when the reference cannot be made. Every other case returns
// 0, with or without a device attached.
int TCustomFFmpeg::HwDeviceSetupForDecode(TInputStream* ist) {
  if (ist->Dec == nullptr || ist->DecCtx == nullptr) return 0;
  THwDevice* device = nullptr;
  AVHWDeviceType type = ist->HwaccelDeviceType;
  bool autoSearch = false;
  int error = 0;

  // A device text is first tried as the name of a listed device. When no device has that name,
  // Auto and Generic pass the text on as the device string for creation.
  if (!ist->HwaccelDevice.empty()) {
    device = HwDeviceGetByName(ist->HwaccelDevice, &HwDevices);
    if (device == nullptr) {
      if (ist->HwaccelId == HwaccelAuto) {
        autoSearch = true;
      } else if (ist->HwaccelId == HwaccelGeneric) {
        error = HwDeviceInitFromType(type, ist->HwaccelDevice.c_str(), &device, &HwDevices);
      } else {
        // The accelerator's own set-up takes the device text (Quick Sync).
        return 0;
      }
    } else if (ist->HwaccelId == HwaccelAuto) {
      // GetFormat later compares each config's device_type with this value, so Auto follows the
      // named device's type.
      ist->HwaccelDeviceType = device->Type;
    } else if (ist->HwaccelId == HwaccelGeneric && ist->HwaccelDeviceType != device->Type) {
      ff::av_log(ist->DecCtx, AV_LOG_ERROR,
                 "Invalid hwaccel device specified for decoder: device %s of type %s is not usable with hwaccel %s.\n",
                 device->Name.c_str(), TypeName(device->Type), TypeName(ist->HwaccelDeviceType));
      return AVERROR(EINVAL);
    }
  } else if (ist->HwaccelId == HwaccelAuto) {
    autoSearch = true;
  } else if (ist->HwaccelId == HwaccelGeneric) {
    // Reuses the single device of the requested type, or else creates one under its default name;
    // error keeps the creation code for the check below.
    device = HwDeviceGetByType(type, &HwDevices);
    if (device == nullptr) error = HwDeviceInitFromType(type, nullptr, &device, &HwDevices);
  } else {
    // Reached for HwaccelNone too: a codec that can use the sole listed device of one of its types
    // gets that device even without a hwaccel request.
    device = MatchDeviceByCodec(ist->Dec, &HwDevices);
    if (device == nullptr) return 0;
  }

  if (autoSearch) {
    // A codec with no hardware configs at all ends here, with HwaccelId left as Auto.
    if (ff::avcodec_get_hw_config(ist->Dec, 0) == nullptr) return 0;
    // The first pass only reuses listed devices, in the codec's config order. With configs for
    // types A then B and only a B device listed, B is chosen before any device is created.
    for (int i = 0; device == nullptr; ++i) {
      const AVCodecHWConfig* config = ff::avcodec_get_hw_config(ist->Dec, i);
      if (config == nullptr) break;
      if (config->device_type == AV_HWDEVICE_TYPE_NONE) continue;
      type = config->device_type;
      device = HwDeviceGetByType(type, &HwDevices);
      if (device != nullptr)
        ff::av_log(ist->DecCtx, AV_LOG_INFO, "Using auto hwaccel type %s with existing device %s.\n", TypeName(type),
                   device->Name.c_str());
    }
    // The second pass creates devices, trying the config types in the same order; a type whose
    // creation fails leaves the next type to try.
    for (int i = 0; device == nullptr; ++i) {
      const AVCodecHWConfig* config = ff::avcodec_get_hw_config(ist->Dec, i);
      if (config == nullptr) break;
      if (config->device_type == AV_HWDEVICE_TYPE_NONE) continue;
      type = config->device_type;
      // A device that cannot be made here leaves the next type to try.
      if (!ist->HwaccelDevice.empty()) {
        if (HwDeviceInitFromType(type, ist->HwaccelDevice.c_str(), &device, &HwDevices) < 0) continue;
        ff::av_log(ist->DecCtx, AV_LOG_INFO, "Using auto hwaccel type %s with new device created from %s.\n",
                   TypeName(type), ist->HwaccelDevice.c_str());
      } else {
        if (HwDeviceInitFromType(type, nullptr, &device, &HwDevices) < 0) continue;
        ff::av_log(ist->DecCtx, AV_LOG_INFO, "Using auto hwaccel type %s with new default device.\n", TypeName(type));
      }
    }
    if (device == nullptr) {
      ff::av_log(ist->DecCtx, AV_LOG_INFO, "Auto hwaccel disabled: no device found.\n");
      // With HwaccelNone, GetFormat skips the config search and the Quick Sync row, so it settles
      // on the first software format offered.
      ist->HwaccelId = HwaccelNone;
      return 0;
    }
    ist->HwaccelDeviceType = type;
  }

  // Only the Generic branches reach this point without a device, after HwDeviceInitFromType
  // failed, so error holds its negative code.
  if (device == nullptr) {
    ff::av_log(ist->DecCtx, AV_LOG_ERROR, "No device available for decoder: device type %s needed for codec %s.\n",
               TypeName(type), ist->Dec->name);
    return error;
  }

  // Drops any earlier reference first, so a second call does not leak. The new reference belongs
  // to the codec context and keeps the device context alive even after the THwDevice is destroyed.
  ff::av_buffer_unref(&ist->DecCtx->hw_device_ctx);
  ist->DecCtx->hw_device_ctx = ff::av_buffer_ref(device->DeviceRef);
  if (ist->DecCtx->hw_device_ctx == nullptr) return AVERROR(ENOMEM);
  return 0;
}

// Gives the encoder the filter graph's hardware frames context when a config accepts it, or else a
// reference to the single listed device of a type the encoder supports. With neither, it returns 0
// and the encoder uses software frames.
int TCustomFFmpeg::HwDeviceSetupForEncode(TOutputStream* ost) {
  AVCodecContext* enc = ost->EncCtx;
  const AVCodec* codec = ost->Enc;
  if (enc == nullptr || codec == nullptr) return 0;

  // Hardware frames out of the graph in exactly the encoder's format.
  AVBufferRef* framesRef = nullptr;
  // The sink's frames context is used without taking a new reference, and only when its format is
  // the encoder's pix_fmt; a hardware context feeding a software pix_fmt is ignored.
  if (ost->Filter != nullptr && ost->Filter->Filter != nullptr) {
    framesRef = ff::av_buffersink_get_hw_frames_ctx(ost->Filter->Filter);
    if (framesRef != nullptr && reinterpret_cast<const AVHWFramesContext*>(framesRef->data)->format != enc->pix_fmt)
      framesRef = nullptr;
  }

  THwDevice* device = nullptr;
  // A single pass: the first config that accepts a frames context with a matching or unspecified
  // pix_fmt wins at once, even over an earlier device config. Until then, the first device-context
  // config with a single listed device is remembered, and that device is held.
  for (int i = 0;; ++i) {
    const AVCodecHWConfig* config = ff::avcodec_get_hw_config(codec, i);
    if (config == nullptr) break;
    if (framesRef != nullptr && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_FRAMES_CTX) &&
        (config->pix_fmt == AV_PIX_FMT_NONE || config->pix_fmt == enc->pix_fmt)) {
      const char* formatName = ff::av_get_pix_fmt_name(enc->pix_fmt);
      ff::av_log(enc, AV_LOG_VERBOSE, "Using input frames context (format %s) with %s encoder.\n",
                 formatName ? formatName : "none", codec->name);
      ff::av_buffer_unref(&enc->hw_frames_ctx);
      enc->hw_frames_ctx = ff::av_buffer_ref(framesRef);
      return enc->hw_frames_ctx ? 0 : AVERROR(ENOMEM);
    }
    if (device == nullptr && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX))
      device = HwDeviceGetByType(config->device_type, &HwDevices);
  }

  if (device == nullptr) return 0;
  ff::av_log(enc, AV_LOG_VERBOSE, "Using device %s (type %s) with %s encoder.\n", device->Name.c_str(),
             TypeName(device->Type), codec->name);
  ff::av_buffer_unref(&enc->hw_device_ctx);
  enc->hw_device_ctx = ff::av_buffer_ref(device->DeviceRef);
  return enc->hw_device_ctx ? 0 : AVERROR(ENOMEM);
}

// The decoder's format callback. Offered formats are tried in order, and a hardware format is
// taken when its config's device type is the stream's type, or when its Hwaccels row's Id is the
// stream's and its Init succeeds.
AVPixelFormat TCustomFFmpeg::GetFormat(AVCodecContext* ctx, const AVPixelFormat* formats) try {
  auto* ist = static_cast<TInputStream*>(ctx->opaque);
  const AVPixelFormat* p = formats;
  for (; *p != AV_PIX_FMT_NONE; ++p) {
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(*p);
    // The first format without the hwaccel flag ends the search and is the one returned, so
    // formats listed after it are never considered.
    if (desc == nullptr || !(desc->flags & AV_PIX_FMT_FLAG_HWACCEL)) break;

    const AVCodecHWConfig* config = nullptr;
    // For any other id, config stays nullptr and only the Hwaccels table is consulted.
    if (ist->HwaccelId == HwaccelAuto || ist->HwaccelId == HwaccelGeneric) {
      for (int i = 0;; ++i) {
        config = ff::avcodec_get_hw_config(ctx->codec, i);
        if (config == nullptr) break;
        if ((config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX) && config->pix_fmt == *p) break;
      }
    }
    if (config != nullptr) {
      // A format of another device type is passed over: after Auto settled on type B, formats for
      // type A are skipped.
      if (config->device_type != ist->HwaccelDeviceType) continue;
      // Pictures come back in hardware memory: fetch them after decoding.
      ist->HwaccelRetrieveData = &TCustomFFmpeg::HwaccelRetrieveData;
    } else {
      const THwaccel* hwaccel = FindHwaccel(*p);
      if (hwaccel == nullptr || hwaccel->Id != ist->HwaccelId) continue;
      // Init builds the frame pool; if it fails, the whole negotiation fails instead of falling
      // back to a software format.
      if (hwaccel->Init(ctx) < 0) {
        FFLogger().LogFmt(ist->Task, llFatal, "%s hwaccel requested for input stream #%d:%d, but cannot be initialized.",
                          hwaccel->Name, ist->FileIndex, ist->St->index);
        return AV_PIX_FMT_NONE;
      }
    }

    // HwFramesCtx is set by an accelerator's Init, such as QsvInit, and the decoder gets its own
    // reference to that pool.
    if (ist->HwFramesCtx != nullptr) {
      ff::av_buffer_unref(&ctx->hw_frames_ctx);
      ctx->hw_frames_ctx = ff::av_buffer_ref(ist->HwFramesCtx);
      if (ctx->hw_frames_ctx == nullptr) return AV_PIX_FMT_NONE;
    }
    // GetBuffer sends frames of exactly this format to HwaccelGetBuffer.
    ist->HwaccelPixFmt = *p;
    break;
  }
  // Returns the accepted hardware format, the first software format, or AV_PIX_FMT_NONE once the
  // list is exhausted.
  return *p;
} catch (...) {
  // An exception cannot pass back through the C library, so it is logged and the negotiation
  // fails.
  ReportEscapedException(ctx, "Choosing the decoder's pixel format");
  return AV_PIX_FMT_NONE;
}

int TCustomFFmpeg::GetBuffer(AVCodecContext* ctx, AVFrame* frame, int flags) try {
  auto* ist = static_cast<TInputStream*>(ctx->opaque);
  // Only frames in the negotiated hardware format use the accelerator's allocator; all others go
  // to the library's default.
  if (ist->HwaccelGetBuffer && frame->format == ist->HwaccelPixFmt) return ist->HwaccelGetBuffer(ctx, frame, flags);
  return ff::avcodec_default_get_buffer2(ctx, frame, flags);
} catch (...) {
  return ReportEscapedException(ctx, "Allocating a decoder picture");
}

int TCustomFFmpeg::HwaccelRetrieveData(AVCodecContext* ctx, AVFrame* frame) {
  auto* ist = static_cast<TInputStream*>(ctx->opaque);
  // A frame already in the wanted format is passed on unchanged.
  if (frame->format == ist->HwaccelOutputFormat) return 0;

  TFramePtr output(ff::av_frame_alloc());
  if (!output) return AVERROR(ENOMEM);
  // Setting the format before the transfer makes av_hwframe_transfer_data download into that
  // software format.
  output->format = ist->HwaccelOutputFormat;
  int result = ff::av_hwframe_transfer_data(output.get(), frame, 0);
  if (result < 0) {
    ff::av_log(ctx, AV_LOG_ERROR, "Failed to transfer data to output frame: %d.\n", result);
    return result;
  }
  // The transfer copies picture data only, so timestamps and other properties are copied from the
  // hardware frame here.
  result = ff::av_frame_copy_props(output.get(), frame);
  if (result < 0) return result;
  // The hardware frame's buffers are released and frame takes over output's, so the caller's frame
  // now holds the system-memory picture.
  ff::av_frame_unref(frame);
  ff::av_frame_move_ref(frame, output.get());
  ist->HwaccelRetrievedPixFmt = static_cast<AVPixelFormat>(frame->format);
  return 0;
}

// Run from GetFormat through the Hwaccels row. It gets or creates the QSV device and builds a
// fixed-size pool of decoder target surfaces on it in ist->HwFramesCtx, replacing any pool left by
// an earlier negotiation.
int TCustomFFmpeg::QsvInit(AVCodecContext* ctx) {
  auto* ist = static_cast<TInputStream*>(ctx->opaque);
  THwDevice* device = nullptr;
  int result = GetQsvDevice(ist, &device);
  if (result < 0) return result;

  ff::av_buffer_unref(&ist->HwFramesCtx);
  ist->HwFramesCtx = ff::av_hwframe_ctx_alloc(device->DeviceRef);
  if (ist->HwFramesCtx == nullptr) return AVERROR(ENOMEM);

  auto* frames = reinterpret_cast<AVHWFramesContext*>(ist->HwFramesCtx->data);
  auto* qsvFrames = static_cast<AVQSVFramesContext*>(frames->hwctx);
  // Coded sizes are rounded up to multiples of 32, so 1920x1080 becomes 1920x1088.
  frames->width = FFALIGN(ctx->coded_width, 32);
  frames->height = FFALIGN(ctx->coded_height, 32);
  frames->format = AV_PIX_FMT_QSV;
  frames->sw_format = ctx->sw_pix_fmt;
  // 64 surfaces plus the extra frames that the codec context asks for.
  frames->initial_pool_size = 64 + ctx->extra_hw_frames;
  qsvFrames->frame_type = MFX_MEMTYPE_VIDEO_MEMORY_DECODER_TARGET;

  result = ff::av_hwframe_ctx_init(ist->HwFramesCtx);
  if (result < 0) {
    ff::av_log(nullptr, AV_LOG_ERROR, "Error initializing a QSV frame pool\n");
    return result;
  }

  // Captures the ist pointer, so the stream must outlive the decoder; GetBuffer calls this only
  // for frames whose format is HwaccelPixFmt.
  ist->HwaccelGetBuffer = [ist](AVCodecContext*, AVFrame* frame, int) {
    return ff::av_hwframe_get_buffer(ist->HwFramesCtx, frame, 0);
  };
  // Drops only the stream's reference to the pool, leaving ctx->hw_frames_ctx alone.
  ist->HwaccelUninit = [ist](AVCodecContext*) { ff::av_buffer_unref(&ist->HwFramesCtx); };
  return 0;
}

}  // namespace engine
