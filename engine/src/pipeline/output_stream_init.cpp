// Making an output stream ready: the encoder's parameters from the filter
// graph's sink and the input stream, its time base, forced key frames, the
// opening of the encoder and what the stream takes over from it (stream
// copies are prepared on the muxing side).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"
#include "util/format.h"

namespace engine {

namespace {

// Variable names of a force_key_frames "expr:" expression, in the order of
// TOutputStream::ForcedKeyframesConst.
const char* const ForcedKeyframeNames[] = {"n", "n_forced", "prev_forced_n", "prev_forced_t", "t", nullptr};
// Indexes into ForcedKeyframesConst, matching the order of ForcedKeyframeNames one for one.
enum { KfN, KfNForced, KfPrevForcedN, KfPrevForcedT, KfT };

// The library's identification for the "encoder" tag, from the library in use.
std::string LibraryIdent() {
  const unsigned version = ff::avcodec_version();
  // avcodec_version packs major, minor and micro as major<<16 | minor<<8 | micro, so a packed
  // value of 0x3D0203 gives "Lavc61.2.3".
  return Format("Lavc%u.%u.%u", version >> 16, (version >> 8) & 0xff, version & 0xff);
}

// Flags the option text value would give the named flags option of obj.
int EvalFlags(void* obj, const char* option, const char* value, int start) {
  // When the option is unknown or value is null, start comes back unchanged; otherwise the flags
  // text is evaluated on top of start.
  int flags = start;
  const AVOption* o = ff::av_opt_find(obj, option, nullptr, 0, 0);
  if (o && value) ff::av_opt_eval_flags(obj, o, value, &flags);
  return flags;
}

// The stream disposition flags by name. This library generation's streams
// carry no option class of their own, so the flag names live here.
struct TDispositionTarget {
  const AVClass* Class;
  int Disposition;
};

const AVOption* DispositionOptions() {
  // Built once: a single FLAGS option named "disposition" at the offset of Disposition, then one
  // CONST entry per flag name in the same "disposition" unit, ended by an all-zero entry as the
  // option API requires.
  static const std::vector<AVOption> options = [] {
    auto make = [](const char* name, AVOptionType type, int64_t value) {
      AVOption option{};
      option.name = name;
      option.type = type;
      option.default_val.i64 = value;
      option.min = INT_MIN;
      option.max = INT_MAX;
      option.unit = "disposition";
      if (type == AV_OPT_TYPE_FLAGS) option.offset = offsetof(TDispositionTarget, Disposition);
      return option;
    };
    std::vector<AVOption> list{make("disposition", AV_OPT_TYPE_FLAGS, 0)};
    const std::pair<const char*, int> flags[] = {
        {"default", AV_DISPOSITION_DEFAULT},
        {"dub", AV_DISPOSITION_DUB},
        {"original", AV_DISPOSITION_ORIGINAL},
        {"comment", AV_DISPOSITION_COMMENT},
        {"lyrics", AV_DISPOSITION_LYRICS},
        {"karaoke", AV_DISPOSITION_KARAOKE},
        {"forced", AV_DISPOSITION_FORCED},
        {"hearing_impaired", AV_DISPOSITION_HEARING_IMPAIRED},
        {"visual_impaired", AV_DISPOSITION_VISUAL_IMPAIRED},
        {"clean_effects", AV_DISPOSITION_CLEAN_EFFECTS},
        {"attached_pic", AV_DISPOSITION_ATTACHED_PIC},
        {"timed_thumbnails", AV_DISPOSITION_TIMED_THUMBNAILS},
        {"non_diegetic", AV_DISPOSITION_NON_DIEGETIC},
        {"captions", AV_DISPOSITION_CAPTIONS},
        {"descriptions", AV_DISPOSITION_DESCRIPTIONS},
        {"metadata", AV_DISPOSITION_METADATA},
        {"dependent", AV_DISPOSITION_DEPENDENT},
        {"still_image", AV_DISPOSITION_STILL_IMAGE},
    };
    for (const auto& [name, value] : flags) list.push_back(make(name, AV_OPT_TYPE_CONST, value));
    list.push_back(AVOption{});
    return list;
  }();
  return options.data();
}

const AVClass* DispositionClass() {
  // A static class whose option table is the disposition table, so av_opt_find can resolve
  // "disposition" on a TDispositionTarget.
  static const AVClass cls = [] {
    AVClass c{};
    c.class_name = "disposition";
    c.item_name = [](void*) -> const char* { return "disposition"; };
    c.option = DispositionOptions();
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
  }();
  return &cls;
}

// The stream's disposition with the flags text applied; false when the text
// names an unknown flag.
bool EvalDisposition(const std::string& text, int& disposition) {
  // The target starts from the stream's current disposition, so relative text such as "+forced" or
  // "-default" is applied to it; disposition is written back only when evaluation succeeds.
  TDispositionTarget target{DispositionClass(), disposition};
  const AVOption* option = ff::av_opt_find(&target, "disposition", nullptr, 0, 0);
  if (option == nullptr || ff::av_opt_eval_flags(&target, option, text.c_str(), &target.Disposition) < 0) return false;
  disposition = target.Disposition;
  return true;
}

// Whether the encoder brings its own default bit rate (then no generic
// audio bit rate is imposed on it).
bool HasOwnBitRateDefault(const AVCodec* codec) {
  // A context allocated for the codec carries that codec's defaults, while one allocated for no
  // codec carries the generic defaults; differing bit rates mean the codec sets its own. It
  // returns false if either allocation fails.
  const TCodecContextPtr own(ff::avcodec_alloc_context3(codec));
  const TCodecContextPtr generic(ff::avcodec_alloc_context3(nullptr));
  return own && generic && own->bit_rate != generic->bit_rate;
}

}  // namespace

// Prepares one output stream: it configures and opens the encoder, or sets up a stream copy, then
// applies the disposition text and the bitstream filters, marks the stream initialized and lets
// CheckInitOutputFile look at the whole file. On failure it returns a negative code with error
// filled in.
int TCustomFFmpeg::InitOutputStream(TOutputStream* ost, std::string& error) {
  TInputStream* ist = GetInputStream(*ost);
  AVStream* st = ost->St;
  int result = 0;

  if (ost->EncodingNeeded) {
    AVCodecContext* enc = ost->EncCtx;
    const AVCodec* codec = ost->Enc;
    AVCodecContext* dec = ist ? ist->DecCtx.get() : nullptr;

    result = InitOutputStreamEncode(ost, error);
    if (result < 0) return result;

    // The copy gets one extra zeroed byte, so a header of N bytes becomes an N+1 byte buffer
    // ending in 0.
    if (dec && dec->subtitle_header) {
      // Zero-terminated: text encoders read it as a string.
      enc->subtitle_header = static_cast<uint8_t*>(ff::av_mallocz(dec->subtitle_header_size + 1));
      if (enc->subtitle_header == nullptr) {
        error = "av_mallocz() failed";
        return AVERROR(ENOMEM);
      }
      std::memcpy(enc->subtitle_header, dec->subtitle_header, dec->subtitle_header_size);
      enc->subtitle_header_size = dec->subtitle_header_size;
    }

    // mjpeg is always set to one thread, overriding any user value; every other encoder gets
    // "auto" only when the user set no thread count.
    if (std::strcmp(codec->name, "mjpeg") == 0) ost->EncoderOpts.Set("threads", "1");
    if (ost->EncoderOpts.Get("threads") == nullptr) ost->EncoderOpts.Set("threads", "auto");
    // The 128000 bits/s default applies only to audio, only when neither "b" nor "ab" was given,
    // and only when the encoder has no default of its own.
    if (codec->type == AVMEDIA_TYPE_AUDIO && ost->EncoderOpts.Get("b") == nullptr &&
        ost->EncoderOpts.Get("ab") == nullptr && !HasOwnBitRateDefault(codec))
      ost->EncoderOpts.Set("b", "128000");

    result = HwDeviceSetupForEncode(ost);
    if (result < 0) {
      error = ErrorText(Format("Device setup failed for encoder on output stream #%d:%d ", ost->FileIndex, ost->Index),
                        result);
      return result;
    }

    // Only the text/bitmap kind is compared: text to bitmap is rejected, while a side whose
    // descriptor is missing or has neither property (kind 0) lets the pair through.
    if (codec->type == AVMEDIA_TYPE_SUBTITLE) {
      constexpr int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
      const AVCodecDescriptor* in = dec ? ff::avcodec_descriptor_get(dec->codec_id) : nullptr;
      const AVCodecDescriptor* out = ff::avcodec_descriptor_get(enc->codec_id);
      const int inKind = in ? in->props & kinds : 0;
      const int outKind = out ? out->props & kinds : 0;
      if (inKind && outKind && inKind != outKind) {
        error = "Subtitle encoding currently only possible from text to text or bitmap to bitmap";
        return AVERROR_INVALIDDATA;
      }
    }

    result = ff::avcodec_open2(enc, codec, ost->EncoderOpts.Address());
    if (result < 0) {
      // An experimental encoder goes through AbortCodecExperimental before the generic error text
      // is set.
      if (result == AVERROR_EXPERIMENTAL) AbortCodecExperimental();
      error = Format(
          "Error while opening encoder for output stream #%d:%d (%s) - maybe incorrect parameters such as bit_rate, "
          "rate, width or height. Please check error log message(reported by FFLogger) to find out more detail "
          "information.",
          ost->FileIndex, ost->Index, codec->name);
      return result;
    }
    // An audio encoder with a fixed frame size learns that size only once opened, so only then can
    // the sink be told to deliver frames of exactly enc->frame_size samples.
    if (codec->type == AVMEDIA_TYPE_AUDIO && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
        ost->Filter && ost->Filter->Filter)
      ff::av_buffersink_set_frame_size(ost->Filter->Filter, enc->frame_size);
    RegisterEncoder(ost);

    // Opening took every option the encoder knows; what is left was mistyped.
    if (const AVDictionaryEntry* left = ost->EncoderOpts.Next(nullptr)) {
      const std::string text = Format("Option %s not found.", left->key);
      if (StrictOptions) FatalError(text);
      LastErrorText = text;
    }

    // CODEC2 is left out because its normal rates lie below 1000 bits/s; for other encoders a
    // value such as 128 usually means kbits/s was meant.
    if (enc->bit_rate > 0 && enc->bit_rate < 1000 && enc->codec_id != AV_CODEC_ID_CODEC2)
      FFLogger().Log(this, llWarning, "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");

    // The stream's codec parameters come from the opened encoder, so they reflect what opening
    // settled (extradata, frame size and so on).
    if (ff::avcodec_parameters_from_context(st->codecpar, enc) < 0)
      FatalError("Error initializing the output stream codec context.");

    // Side data produced by the encoder is copied onto the stream byte for byte; a failed
    // allocation aborts with ENOMEM.
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
      const AVPacketSideData& sd = enc->coded_side_data[i];
      uint8_t* target = ff::av_stream_new_side_data(st, sd.type, sd.size);
      if (target == nullptr) {
        error = "av_stream_new_side_data() failed";
        return AVERROR(ENOMEM);
      }
      std::memcpy(target, sd.data, sd.size);
    }
    if (ist) {
      for (int i = 0; i < ist->St->nb_side_data; ++i) {
        const AVPacketSideData& sd = ist->St->side_data[i];
        // Input side data is copied as well; the size check below makes sure the display matrix
        // holds all nine 32-bit entries before its rotation is reset.
        if (sd.type == AV_PKT_DATA_CPB_PROPERTIES) continue;  // the encoder's own rate control applies
        uint8_t* target = ff::av_stream_new_side_data(st, sd.type, sd.size);
        if (target == nullptr) {
          error = "av_stream_new_side_data() failed";
          return AVERROR(ENOMEM);
        }
        std::memcpy(target, sd.data, sd.size);
        // The filters have already turned the picture upright.
        if (ist->Autorotate && sd.type == AV_PKT_DATA_DISPLAYMATRIX && sd.size >= 9 * static_cast<int>(sizeof(int32_t)))
          ff::av_display_rotation_set(reinterpret_cast<int32_t*>(target), 0);
      }
    }

    // av_add_q with 0/1 yields a reduced copy of the encoder time base, so 2/50 becomes 1/25; this
    // is used only when the stream has no valid time base yet.
    if (st->time_base.num <= 0 || st->time_base.den <= 0) st->time_base = ff::av_add_q(enc->time_base, AVRational{0, 1});
    // An unknown output duration is taken from the input, rescaled into the output time base.
    if (st->duration <= 0 && ist && ist->St->duration > 0)
      st->duration = ff::av_rescale_q(ist->St->duration, ist->St->time_base, st->time_base);
  } else if (ost->StreamCopy) {
    result = InitOutputStreamStreamcopy(ost, error);
    if (result < 0) return result;
  }

  // The disposition text is applied on top of the disposition the stream already has, including
  // one inherited from its input.
  if (!ost->Disposition.empty()) {
    if (!EvalDisposition(ost->Disposition, st->disposition)) {
      error = "av_opt_eval_flags() failed()";
      return AVERROR(EINVAL);
    }
  }

  result = InitOutputBsfs(ost);
  if (result < 0) {
    // A message set earlier keeps priority; otherwise LastErrorText, which InitOutputBsfs fills,
    // is used, and failing that the code's generic text.
    if (error.empty()) error = LastErrorText.empty() ? ErrorText(result) : LastErrorText;
    return result;
  }

  ost->Initialized = true;
  // LastErrorText is used only if CheckInitOutputFile changed it to something non-empty, so an
  // older message is not reported as this failure.
  const std::string previousError = LastErrorText;
  result = CheckInitOutputFile(*OutputFiles[ost->FileIndex], ost->FileIndex);
  if (result < 0) {
    error = LastErrorText != previousError && !LastErrorText.empty() ? LastErrorText : ErrorText(result);
    return result;
  }
  return 0;
}

// Fills the encoder context before opening: the encoder tag, disposition, frame rate, format
// details from the filter sink, time base and forced key frames. It ends by setting MuxTimebase to
// the encoder time base. Audio and video need a configured sink; subtitles and data do not.
int TCustomFFmpeg::InitOutputStreamEncode(TOutputStream* ost, std::string& error) {
  TInputStream* ist = GetInputStream(*ost);
  AVCodecContext* enc = ost->EncCtx;
  AVCodecContext* dec = ist ? ist->DecCtx.get() : nullptr;
  const AVCodec* codec = ost->Enc;
  TOutputFile& of = *OutputFiles[ost->FileIndex];
  AVFormatContext* oc = of.Ctx;
  AVStream* st = ost->St;
  AVFilterContext* sink = ost->Filter ? ost->Filter->Filter : nullptr;
  const AVMediaType type = enc->codec_type;

  if (ff::av_dict_get(st->metadata, "encoder", nullptr, 0) == nullptr) {
    const TDictionary& formatOptions = of.Opts;
    // The muxer flags start from the file's own flags and are then updated by any "fflags" text,
    // and the codec flags likewise from "flags", so a bit-exact request made either way is seen.
    const int formatFlags = EvalFlags(oc, "fflags", formatOptions.Get("fflags"), of.FormatFlags | oc->flags);
    const int codecFlags = EvalFlags(enc, "flags", ost->EncoderOpts.Get("flags"), enc->flags);
    const bool bitExact = (formatFlags & AVFMT_FLAG_BITEXACT) || (codecFlags & AV_CODEC_FLAG_BITEXACT);
    // Bit-exact output leaves out the library version, giving e.g. "Lavc aac" rather than
    // "Lavc61.2.3 aac", so the file does not change with the library version.
    const std::string value = (bitExact ? std::string("Lavc ") : LibraryIdent() + " ") + codec->name;
    if (ff::av_dict_set(&st->metadata, "encoder", value.c_str(), 0) < 0) FatalError("av_mamocz() failed");
  }
  // The filters apply any rotation; the tag would rotate the picture again.
  ff::av_dict_set(&st->metadata, "rotate", nullptr, 0);

  // A stream fed from an input inherits that input's disposition. A stream with no input is made
  // default only if it is audio or video and no other stream in the file has its type.
  if (ist) {
    st->disposition = ist->St->disposition;
    if (dec) enc->chroma_sample_location = dec->chroma_sample_location;
  } else {
    bool sameTypeExists = false;
    for (unsigned i = 0; i < oc->nb_streams; ++i)
      if (oc->streams[i] != st && oc->streams[i]->codecpar->codec_type == type) sameTypeExists = true;
    if (!sameTypeExists && (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO))
      st->disposition = AV_DISPOSITION_DEFAULT;
  }

  if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) && sink == nullptr) {
    error = Format("Output stream #%d:%d has no configured filter graph", ost->FileIndex, ost->Index);
    return AVERROR(EINVAL);
  }

  // The frame rate comes from the first non-zero source: the user's rate, then the sink, then the
  // input's Framerate, then its r_frame_rate; with none known, or a zero denominator, it falls
  // back to 25/1.
  if (type == AVMEDIA_TYPE_VIDEO) {
    if (ost->FrameRate.num == 0) ost->FrameRate = ff::av_buffersink_get_frame_rate(sink);
    if (ost->FrameRate.num == 0 && ist) ost->FrameRate = ist->Framerate;
    if (ost->FrameRate.num == 0 && ist) ost->FrameRate = ist->St->r_frame_rate;
    if (ost->FrameRate.num == 0 || ost->FrameRate.den == 0) {
      ost->FrameRate = AVRational{25, 1};
      FFLogger().LogFmt(this, llWarning,
                        "No information about the input framerate is available. Falling back to a default value of "
                        "25fps for output stream #%d:%d. Use the -r option if you want a different framerate.",
                        ost->FileIndex, ost->Index);
    }
    // Encoders that accept only certain rates get the nearest listed one, unless ForceFps keeps
    // the requested rate.
    if (codec->supported_framerates && !ost->ForceFps)
      ost->FrameRate = codec->supported_framerates[ff::av_find_nearest_q_idx(ost->FrameRate, codec->supported_framerates)];
    // The MPEG-4 headers hold 16-bit rate terms.
    if (enc->codec_id == AV_CODEC_ID_MPEG4)
      ff::av_reduce(&ost->FrameRate.num, &ost->FrameRate.den, ost->FrameRate.num, ost->FrameRate.den, 65535);
  }

  switch (type) {
    case AVMEDIA_TYPE_AUDIO: {
      enc->sample_fmt = static_cast<AVSampleFormat>(ff::av_buffersink_get_format(sink));
      enc->sample_rate = ff::av_buffersink_get_sample_rate(sink);
      // The old layout is released before the sink's layout is copied in, since the copy
      // overwrites the structure.
      ff::av_channel_layout_uninit(&enc->ch_layout);
      const int layoutResult = ff::av_buffersink_get_ch_layout(sink, &enc->ch_layout);
      if (layoutResult < 0) {
        error = ErrorText("av_buffersink_get_ch_layout()", layoutResult);
        return layoutResult;
      }
      // The raw sample depth is capped at the sample format's width: a 24-bit decoder feeding s16
      // samples gives 16.
      if (dec) enc->bits_per_raw_sample = std::min(dec->bits_per_raw_sample, ff::av_get_bytes_per_sample(enc->sample_fmt) * 8);
      // By default audio counts time in samples, so at 48000 Hz one tick is 1/48000 s.
      InitEncoderTimeBase(ost, AVRational{1, enc->sample_rate});
      break;
    }
    case AVMEDIA_TYPE_VIDEO: {
      // By default video counts time in frames: 25/1 fps gives 1/25. If that still leaves a zero
      // term, the sink's time base is used.
      InitEncoderTimeBase(ost, av_inv_q(ost->FrameRate));
      if (enc->time_base.num == 0 || enc->time_base.den == 0) enc->time_base = ff::av_buffersink_get_time_base(sink);
      const int sync = VideoSyncMethod;
      // A time base finer than 1/1000 s combined with constant-rate sync, or auto sync on a muxer
      // without variable frame rate support, only produces a warning.
      if (av_q2d(enc->time_base) < 0.001 &&
          (sync == VsyncCfr || sync == VsyncVscfr || (sync == VsyncAuto && !(oc->oformat->flags & AVFMT_VARIABLE_FPS))))
        ff::av_log(oc, AV_LOG_WARNING,
                   "Frame rate very high for a muxer not efficiently supporting it.\nPlease consider specifying a lower "
                   "framerate, a different muxer or -vsync 2\n");

      enc->width = ff::av_buffersink_get_w(sink);
      enc->height = ff::av_buffersink_get_h(sink);
      // A requested display aspect ratio is turned into a sample aspect ratio by multiplying by
      // height/width: 16:9 at 720x576 gives 16/9 * 576/720 = 64/45. Otherwise, or at zero width,
      // the sink's ratio is taken.
      enc->sample_aspect_ratio = st->sample_aspect_ratio =
          ost->FrameAspectRatio.num && enc->width > 0
              ? ff::av_mul_q(ost->FrameAspectRatio, AVRational{enc->height, enc->width})
              : ff::av_buffersink_get_sample_aspect_ratio(sink);
      enc->pix_fmt = static_cast<AVPixelFormat>(ff::av_buffersink_get_format(sink));
      if (dec) {
        const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(enc->pix_fmt);
        // The raw depth is capped at the first component's depth of the output pixel format; with
        // no descriptor the decoder's depth is kept as is.
        enc->bits_per_raw_sample = desc ? std::min(dec->bits_per_raw_sample, desc->comp[0].depth) : dec->bits_per_raw_sample;
      }
      // Without a decoder, or after any change of size or pixel format, the depth is taken from
      // FrameBitsPerRawSample instead.
      if (dec == nullptr || enc->width != dec->width || enc->height != dec->height || enc->pix_fmt != dec->pix_fmt)
        enc->bits_per_raw_sample = FrameBitsPerRawSample;

      enc->framerate = ost->FrameRate;
      st->avg_frame_rate = ost->FrameRate;
      // 0 means bottom field first and 1 top field first; any other value leaves the field order
      // as it is.
      if (ost->TopFieldFirst == 0)
        enc->field_order = AV_FIELD_BB;
      else if (ost->TopFieldFirst == 1)
        enc->field_order = AV_FIELD_TT;

      const std::string& keys = ost->ForcedKeyframes;
      // "expr:" parses the rest as an expression over the names in ForcedKeyframeNames. The parsed
      // tree goes to its holder before the result is checked, so the holder owns whatever was
      // produced.
      if (keys.rfind("expr:", 0) == 0) {
        AVExpr* expr = nullptr;
        const int parsed = ff::av_expr_parse(&expr, keys.c_str() + 5, ForcedKeyframeNames, nullptr, nullptr, nullptr,
                                             nullptr, 0, nullptr);
        ost->ForcedKeyframesExpr.reset(expr);
        if (parsed < 0) {
          error = Format("Invalid force_key_frames expression \"%s\"", keys.c_str() + 5);
          FFLogger().Log(this, llError, error);
          return parsed;
        }
        // n and n_forced start at 0; the previous forced frame and time are NAN, meaning none has
        // been forced yet.
        ost->ForcedKeyframesConst[KfN] = 0;
        ost->ForcedKeyframesConst[KfNForced] = 0;
        ost->ForcedKeyframesConst[KfPrevForcedN] = NAN;
        ost->ForcedKeyframesConst[KfPrevForcedT] = NAN;
      } else if (!keys.empty() && keys.rfind("source", 0) != 0) {
        ParseForcedKeyFrames(ost, keys);
      }
      break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
      // Subtitle timing is kept in microseconds, and a subtitle encoder with no width takes its
      // size from the input stream.
      enc->time_base = AV_TIME_BASE_Q;
      if (enc->width == 0 && ist) {
        enc->width = ist->St->codecpar->width;
        enc->height = ist->St->codecpar->height;
      }
      break;
    case AVMEDIA_TYPE_DATA:
      break;
    default:
      // Any media type other than audio, video, subtitle or data fails with -1.
      error = "invalid codec_type of output stream";
      return -1;
  }

  ost->MuxTimebase = enc->time_base;
  return 0;
}

// EncTimebase > 0 is used as given; < 0 asks for the input stream's time base and falls back to
// defaultTimeBase with a warning when there is no input; 0 uses defaultTimeBase silently.
void TCustomFFmpeg::InitEncoderTimeBase(TOutputStream* ost, AVRational defaultTimeBase) {
  AVCodecContext* enc = ost->EncCtx;
  if (ost->EncTimebase.num > 0) {
    enc->time_base = ost->EncTimebase;
    return;
  }
  if (ost->EncTimebase.num < 0) {
    if (const TInputStream* ist = GetInputStream(*ost)) {
      enc->time_base = ist->St->time_base;
      return;
    }
    ff::av_log(enc, AV_LOG_WARNING, "Input stream data not available, using default time base\n");
  }
  enc->time_base = defaultTimeBase;
}

// Turns a comma-separated list of times, and of "chapters" items, into a sorted table of
// encoder-time-base timestamps, and restarts ForcedKfIndex at its start. Any invalid time or
// failed allocation is fatal.
void TCustomFFmpeg::ParseForcedKeyFrames(TOutputStream* ost, const std::string& text) {
  const AVCodecContext* enc = ost->EncCtx;
  const AVFormatContext* oc = OutputFiles[ost->FileIndex]->Ctx;

  auto parseDuration = [this](const std::string& item) {
    int64_t t = 0;
    // Each item is read as a duration in microseconds, so "-0.5" is allowed and gives -500000.
    if (ff::av_parse_time(&t, item.c_str(), 1) < 0)
      FatalErrorFmt("Invalid time in force_key_frames: %s", item.c_str());
    return t;
  };

  std::vector<std::string> items;
  // Splits at every comma, keeping empty pieces: "1,2" gives "1" and "2", and "1,,2" adds an empty
  // item between them.
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }

  std::vector<int64_t> table;
  try {
    table.reserve(items.size());
    for (const std::string& item : items) {
      if (item.rfind("chapters", 0) == 0) {
        // Every chapter start, shifted by the optional signed time after the word.
        const int64_t shift = item.size() > 8 ? parseDuration(item.substr(8)) : 0;
        // The table's size is limited to INT_MAX entries, checked before each chapter batch is
        // added.
        if (table.size() + oc->nb_chapters > static_cast<size_t>(INT_MAX))
          FatalError("Could not allocate forced key frames array.");
        for (unsigned c = 0; c < oc->nb_chapters; ++c) {
          const AVChapter* chapter = oc->chapters[c];
          table.push_back(ff::av_rescale_q(chapter->start, chapter->time_base, enc->time_base) +
                          ff::av_rescale_q(shift, AV_TIME_BASE_Q, enc->time_base));
        }
      } else {
        // With a 1/25 encoder time base, "2" gives 2000000 µs, which becomes timestamp 50.
        table.push_back(ff::av_rescale_q(parseDuration(item), AV_TIME_BASE_Q, enc->time_base));
      }
    }
  } catch (const std::bad_alloc&) {
    FatalError("Could not allocate forced key frames array.");
  }
  // The table is sorted, so the list may be given in any order, and chapters and plain times may
  // be mixed.
  std::sort(table.begin(), table.end());
  ost->ForcedKfPts = std::move(table);
  ost->ForcedKfIndex = 0;
}

}  // namespace engine
