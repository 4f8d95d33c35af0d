// A graph's buffer sinks: one per output pad, preceded by the filters that
// bring the frames to what the output stream's encoder takes (size, pixel
// or sample format, rate, channel layout, channel mapping, padding and the
// output file's time window).
#include <cinttypes>
#include <vector>

#include "engine/logger.h"
#include "filter/encoder_channel_layout.h"
#include "filter/filter_internal.h"
#include "util/format.h"

namespace engine::filter_internal {

namespace {

// Limited-range YUV formats that have a full-range (JPEG) twin.
bool IsLimitedRangeYuv(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV440P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV411P: return true;
    default: return false;
  }
}

// The pixel formats the encoder accepts. The JPEG encoders list
// limited-range YUV too but refuse it above the unofficial compliance level,
// so there only the full-range and RGB formats are offered.
std::vector<AVPixelFormat> SupportedPixelFormats(const AVCodecContext* enc, const AVCodec* codec) {
  std::vector<AVPixelFormat> formats;
  if (codec == nullptr || codec->pix_fmts == nullptr) return formats;
  const bool jpeg = codec->id == AV_CODEC_ID_MJPEG || codec->id == AV_CODEC_ID_LJPEG;
  const bool fullRangeOnly = jpeg && enc->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (!fullRangeOnly || !IsLimitedRangeYuv(*p)) formats.push_back(*p);
  return formats;
}

// target when the encoder takes it, else the supported format that loses
// least of it.
AVPixelFormat BestPixelFormat(AVPixelFormat target, const std::vector<AVPixelFormat>& supported,
                              const AVCodec* codec) {
  if (supported.empty()) return target;
  for (const AVPixelFormat format : supported)
    if (format == target) return target;
  const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(target);
  const int hasAlpha = desc != nullptr && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) ? 1 : 0;
  AVPixelFormat best = AV_PIX_FMT_NONE;
  for (const AVPixelFormat format : supported)
    best = ff::av_find_best_pix_fmt_of_2(best, format, target, hasAlpha, nullptr);
  const char* targetName = ff::av_get_pix_fmt_name(target);
  const char* bestName = ff::av_get_pix_fmt_name(best);
  ff::av_log(nullptr, AV_LOG_WARNING, "Incompatible pixel format \"%s\" for codec \"%s\", auto-selecting format \"%s\"\n",
             targetName ? targetName : "none", codec->name, bestName ? bestName : "none");
  return best;
}

// The "format" filter's argument for the stream's encoder; empty for any.
std::string RequestedPixelFormats(TFilterGraph* fg, TOutputStream* ost) {
  AVCodecContext* enc = ost->EncCtx;
  if (const char* strict = ost->EncoderOpts.Get("strict")) ff::av_opt_set(enc, "strict", strict, 0);

  if (ost->KeepPixFmt) {
    // The frames keep their format; the encoder takes it or fails.
    ff::avfilter_graph_set_auto_convert(fg->Graph, AVFILTER_AUTO_CONVERT_NONE);
    const char* name = enc->pix_fmt == AV_PIX_FMT_NONE ? nullptr : ff::av_get_pix_fmt_name(enc->pix_fmt);
    return name ? name : "";
  }
  const std::vector<AVPixelFormat> supported = SupportedPixelFormats(enc, ost->Enc);
  if (enc->pix_fmt != AV_PIX_FMT_NONE) {
    const char* name = ff::av_get_pix_fmt_name(BestPixelFormat(enc->pix_fmt, supported, ost->Enc));
    return name ? name : "";
  }
  std::string list;
  for (const AVPixelFormat format : supported) {
    const char* name = ff::av_get_pix_fmt_name(format);
    if (name == nullptr) continue;
    if (!list.empty()) list += '|';
    list += name;
  }
  return list;
}

std::string LayoutText(const AVChannelLayout& layout) {
  if (layout.order == AV_CHANNEL_ORDER_NATIVE) return Format("0x%" PRIx64, layout.u.mask);
  char text[128] = {0};
  if (ff::av_channel_layout_describe(&layout, text, sizeof(text)) < 0) return Format("%dc", layout.nb_channels);
  return text;
}

void AppendListItem(std::string& list, const std::string& item) {
  if (!list.empty()) list += '|';
  list += item;
}

bool HasLfe(const AVChannelLayout& layout) {
  return ff::av_channel_layout_index_from_channel(&layout, AV_CHAN_LOW_FREQUENCY) >= 0;
}

struct TRequestedLayouts {
  std::string Text;  // "" for any
  // The conversion drops a low-frequency channel the sound has (2.1 into
  // Opus's 3.0): its bass goes into the other channels instead.
  bool MixLfe = false;
};

// The "channel_layouts" argument: the layout asked for (-ac), else that of
// the sound the graph passes on unchanged, brought to one the encoder takes;
// else the encoder's list; empty for any.
TRequestedLayouts RequestedLayouts(TCustomFFmpeg& task, const TFilterGraph* fg, const TOutputFilter* ofilter) {
  const TOutputStream* ost = ofilter->Ost;
  TChannelLayouts taken;
  EncoderChannelLayouts(ost->Enc, taken);
  const bool fixed = ofilter->ChannelLayout.nb_channels > 0;
  const AVChannelLayout* wanted = fixed ? &ofilter->ChannelLayout : nullptr;
  // A graph of the user's own filters may change the layout on the way.
  if (!fixed && fg->IsSimple() && ost->AvFilter == "anull" && fg->Inputs.size() == 1 &&
      fg->Inputs[0]->ChannelLayout.nb_channels > 0)
    wanted = &fg->Inputs[0]->ChannelLayout;
  TLayoutFit fit = TLayoutFit::Taken;
  if (wanted != nullptr) {
    AVChannelLayout chosen{};
    fit = FitChannelLayout(*wanted, taken, chosen);
    if (fit == TLayoutFit::Converted) {
      const TRequestedLayouts converted{LayoutText(chosen), HasLfe(*wanted) && !HasLfe(chosen)};
      FFLogger().LogFmt(&task, llInfo, "Channel layout %s is converted to %s, which the encoder %s takes.",
                        ChannelLayoutName(*wanted).c_str(), ChannelLayoutName(chosen).c_str(), ost->Enc->name);
      ff::av_channel_layout_uninit(&chosen);
      return converted;
    }
    if (fit == TLayoutFit::NoneFits && wanted->order != AV_CHANNEL_ORDER_NATIVE)
      task.FatalErrorFmt("The sound's %d channels (%s) have no layout the audio encoder %s takes (%s); choose "
                         "stereo or mono.",
                         wanted->nb_channels, ChannelLayoutName(*wanted).c_str(), ost->Enc->name, taken.Text().c_str());
  }
  if (fixed) return {LayoutText(ofilter->ChannelLayout)};
  std::string layouts;
  for (const AVChannelLayout& layout : ofilter->ChannelLayouts) AppendListItem(layouts, LayoutText(layout));
  // An encoder that lists none: the sound as it is when the encoder takes it,
  // else (no layout of that count, or a layout the user's filters make) the
  // nearest of those it takes, chosen by the graph.
  if (ofilter->ChannelLayouts.empty() && !(wanted != nullptr && fit == TLayoutFit::Taken))
    for (const AVChannelLayout& layout : taken.All()) AppendListItem(layouts, LayoutText(layout));
  return {layouts};
}

// The "aformat" filter's argument for what the output filter asks and the
// channel layouts; empty for any.
std::string RequestedAudioFormats(const TOutputFilter* ofilter, const std::string& layouts) {
  std::string sampleFormats;
  if (ofilter->Format >= 0) {
    const char* name = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(ofilter->Format));
    if (name) sampleFormats = name;
  } else {
    for (const int format : ofilter->Formats)
      if (const char* name = ff::av_get_sample_fmt_name(static_cast<AVSampleFormat>(format)))
        AppendListItem(sampleFormats, name);
  }
  std::string sampleRates;
  if (ofilter->SampleRate > 0)
    sampleRates = Format("%d", ofilter->SampleRate);
  else
    for (const int rate : ofilter->SampleRates) AppendListItem(sampleRates, Format("%d", rate));
  std::string args;
  if (!sampleFormats.empty()) args += Format("sample_fmts=%s:", sampleFormats.c_str());
  if (!sampleRates.empty()) args += Format("sample_rates=%s:", sampleRates.c_str());
  if (!layouts.empty()) args += Format("channel_layouts=%s:", layouts.c_str());
  if (!args.empty()) args.pop_back();
  return args;
}

bool HasVideoStream(const TOutputFile& of) {
  for (unsigned i = 0; i < of.Ctx->nb_streams; ++i)
    if (of.Ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return true;
  return false;
}

}  // namespace

int ConfigureOutputFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out) {
  if (ofilter->Ost == nullptr) task.FatalErrorFmt("Filter %s has an unconnected output", ofilter->Name.c_str());
  switch (ff::avfilter_pad_get_type(out->filter_ctx->output_pads, out->pad_idx)) {
    case AVMEDIA_TYPE_VIDEO: return ConfigureOutputVideoFilter(task, fg, ofilter, out);
    case AVMEDIA_TYPE_AUDIO: return ConfigureOutputAudioFilter(task, fg, ofilter, out);
    default: task.FatalError("Never occur");
  }
}

int ConfigureOutputVideoFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out) {
  TOutputStream* ost = ofilter->Ost;
  const TOutputFile& of = *task.OutputFiles.at(ost->FileIndex);

  const std::string name = Format("out_%d_%d", ost->FileIndex, ost->Index);
  int result = ff::avfilter_graph_create_filter(&ofilter->Filter, ff::avfilter_get_by_name("buffersink"),
                                                name.c_str(), nullptr, nullptr, fg->Graph);
  if (result < 0) return result;

  AVFilterContext* last = out->filter_ctx;
  int pad = out->pad_idx;
  if (ofilter->Width || ofilter->Height) {
    std::string args = Format("%d:%d", ofilter->Width, ofilter->Height);
    for (const AVDictionaryEntry* e = ost->SwsDict.Next(nullptr); e; e = ost->SwsDict.Next(e))
      args += Format(":%s=%s", e->key, e->value);
    result = LinkNewFilter(fg->Graph, &last, &pad, "scale", Format("scaler_out_%d_%d", ost->FileIndex, ost->Index),
                           args);
    if (result < 0) return result;
  }

  const std::string formats = RequestedPixelFormats(fg, ost);
  if (!formats.empty()) {
    result = LinkNewFilter(fg->Graph, &last, &pad, "format",
                           Format("format_output_%d_%d", ost->FileIndex, ost->Index), formats);
    if (result < 0) return result;
  }

  result = InsertTrim(fg->Graph, &last, &pad, Format("trim_out_%d_%d", ost->FileIndex, ost->Index),
                      of.RecordingTime, of.StartTime);
  if (result < 0) return result;

  return ff::avfilter_link(last, pad, ofilter->Filter, 0);
}

int ConfigureOutputAudioFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out) {
  TOutputStream* ost = ofilter->Ost;
  const TOutputFile& of = *task.OutputFiles.at(ost->FileIndex);
  AVCodecContext* enc = ost->EncCtx;

  const std::string name = Format("out_%d_%d", ost->FileIndex, ost->Index);
  ofilter->Filter = ff::avfilter_graph_alloc_filter(fg->Graph, ff::avfilter_get_by_name("abuffersink"), name.c_str());
  if (ofilter->Filter == nullptr) return AVERROR(ENOMEM);
  // Frames of any channel count are accepted, not only of known layouts.
  int result = ff::av_opt_set_int(ofilter->Filter, "all_channel_counts", 1, AV_OPT_SEARCH_CHILDREN);
  if (result >= 0) result = ff::avfilter_init_str(ofilter->Filter, nullptr);
  if (result < 0) return result;

  AVFilterContext* last = out->filter_ctx;
  int pad = out->pad_idx;

  if (!ost->AudioChannelsMap.empty()) {
    AVChannelLayout layout{};
    ff::av_channel_layout_default(&layout, static_cast<int>(ost->AudioChannelsMap.size()));
    std::string args = LayoutText(layout);
    ff::av_channel_layout_uninit(&layout);
    for (size_t i = 0; i < ost->AudioChannelsMap.size(); ++i)
      if (ost->AudioChannelsMap[i] != -1) args += Format("|c%d=c%d", static_cast<int>(i), ost->AudioChannelsMap[i]);
    FFLogger().LogFmt(&task, llInfo, "%s is forwarded to lavfi similarly to -af %s=%s.", "-map_channel", "pan",
                      args.c_str());
    result = InsertFilter(fg->Graph, &last, &pad, "pan", args);
    if (result < 0) return result;
  }

  if (enc != nullptr && enc->ch_layout.nb_channels > 0 && enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int channels = enc->ch_layout.nb_channels;
    ff::av_channel_layout_uninit(&enc->ch_layout);
    ff::av_channel_layout_default(&enc->ch_layout, channels);
  }

  const TRequestedLayouts layouts = RequestedLayouts(task, fg, ofilter);
  if (layouts.MixLfe) {
    // The resampler that converts the layout is this one, with its options.
    result = LinkNewFilter(fg->Graph, &last, &pad, "aresample", Format("lfe_mix_%d_%d", ost->FileIndex, ost->Index),
                           "lfe_mix_level=1");
    if (result < 0) return result;
  }
  const std::string formats = RequestedAudioFormats(ofilter, layouts.Text);
  if (!formats.empty()) {
    result = LinkNewFilter(fg->Graph, &last, &pad, "aformat",
                           Format("format_output_%d_%d", ost->FileIndex, ost->Index), formats);
    if (result < 0) return result;
  }

  if (!ost->Apad.empty() && of.Shortest && HasVideoStream(of)) {
    FFLogger().LogFmt(&task, llInfo, "%s is forwarded to lavfi similarly to -af %s=%s.", "-apad", "apad",
                      ost->Apad.c_str());
    result = InsertFilter(fg->Graph, &last, &pad, "apad", ost->Apad);
    if (result < 0) return result;
  }

  result = InsertTrim(fg->Graph, &last, &pad, Format("trim for output stream %d:%d", ost->FileIndex, ost->Index),
                      of.RecordingTime, of.StartTime);
  if (result < 0) return result;

  return ff::avfilter_link(last, pad, ofilter->Filter, 0);
}

}  // namespace engine::filter_internal
