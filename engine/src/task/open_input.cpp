// Opening a task's input: parse its options, open and analyse the file,
// create its stream records and position it at the requested start.
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include "engine/error_text.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "options/option_helpers.h"
#include "task/ffmpeg_opt.h"
#include "task/io_interrupt.h"
#include "util/format.h"
#include "util/time_arithmetic.h"

namespace engine {

namespace {

// Later entries override earlier ones, so the last entry of the list is the value that applies; an
// empty list gives nullptr and the caller keeps its default.
const TSpecifierOpt* LastOf(const TSpecList& list) { return list.empty() ? nullptr : &list.back(); }

// Scans the whole list and keeps the last entry whose specifier equals spec exactly. For entries
// "v", "a", "v" and spec "v", the third is returned; a "v:0" entry never matches "v".
const TSpecifierOpt* LastWithSpecifier(const TSpecList& list, const char* spec) {
  const TSpecifierOpt* found = nullptr;
  for (const TSpecifierOpt& entry : list)
    if (entry.Specifier == spec) found = &entry;
  return found;
}

// Searches the demuxer's private option class without an instance (AV_OPT_SEARCH_FAKE_OBJ). With
// no forced format, or a format without private options, the answer is false, so such options are
// not passed on.
bool HasPrivateOption(const AVInputFormat* format, const char* name) {
  if (format == nullptr || format->priv_class == nullptr) return false;
  const AVClass* cls = format->priv_class;
  return ff::av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

// A key the codec options also hold is removed first, so a generic option given once is not
// reported here. Only the first key still left is reported. The removal changes the group's own
// format dictionary.
void TCustomFFmpegOpt::ReportUnusedFormatOptions(TDictionary& formatOptions, const TDictionary& codecOptions) {
  for (const AVDictionaryEntry* e = codecOptions.Next(nullptr); e; e = codecOptions.Next(e))
    formatOptions.Remove(e->key);
  // Under StrictOptions the leftover goes to FatalErrorFmt; the same text is also kept in
  // LastErrorText.
  if (const AVDictionaryEntry* left = formatOptions.Next(nullptr)) {
    if (StrictOptions) FatalErrorFmt("Option %s not found.", left->key);
    LastErrorText = Format("Option %s not found.", left->key);
  }
}

void TCustomFFmpegOpt::GuessChannelLayout(TInputStream* ist) {
  // A count without a layout (mono PCM in AVI, WMA in ASF...) gets the usual
  // layout for that count, up to the -guess_layout_max limit.
  AVChannelLayout& layout = ist->DecCtx->ch_layout;
  // Only unordered layouts with a positive channel count are replaced; a layout the stream
  // declared is kept as it is.
  if (layout.order != AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0) return;
  // Counts above the limit stay unordered: with GuessLayoutMax 2, a 6-channel stream gets no
  // guessed layout.
  if (layout.nb_channels > ist->GuessLayoutMax) return;
  // The count is saved first because av_channel_layout_uninit resets the whole struct, nb_channels
  // included.
  const int channels = layout.nb_channels;
  ff::av_channel_layout_uninit(&layout);
  ff::av_channel_layout_default(&layout, channels);
  char text[128] = "";
  ff::av_channel_layout_describe(&layout, text, sizeof text);
  FFLogger().LogFmt(this, llWarning, "Guessed Channel Layout for Input Stream #%d.%d : %s", ist->FileIndex,
                    ist->St->index, text);
}

// Appends one TInputStream per demuxer stream, in stream order. FileIndex is InputFiles.size()
// because the file's own record is appended only after this runs. Per-stream options are applied
// to the decoder context, which is then copied back into codecpar so the stream parameters match.
void TCustomFFmpegOpt::AddInputStreams(TOptionsContext* o, AVFormatContext* ic) {
  for (unsigned i = 0; i < ic->nb_streams; ++i) {
    AVStream* st = ic->streams[i];
    AVCodecParameters* par = st->codecpar;
    auto ist = std::make_unique<TInputStream>();
    ist->FileIndex = static_cast<int>(InputFiles.size());
    ist->St = st;
    st->discard = AVDISCARD_ALL;  // until the run decides what it needs

    // Each MatchPerStream lookup gives the entry that applies to this stream, or nullptr, which
    // leaves the record's default.
    if (const TSpecifierOpt* v = MatchPerStream(o->TsScale, ic, st)) ist->TsScale = v->D;
    if (const TSpecifierOpt* v = MatchPerStream(o->Autorotate, ic, st)) ist->Autorotate = v->I;
    if (const TSpecifierOpt* v = MatchPerStream(o->CodecTags, ic, st)) {
      char* end = nullptr;
      // The tag is read as a number in any base strtol accepts, so "0x31" is hex. If any character
      // is left over, the text is used as a four-character code, padded with NULs, so "avc" gives
      // 'a', 'v', 'c', 0.
      uint32_t tag = static_cast<uint32_t>(std::strtol(v->Str.c_str(), &end, 0));
      if (*end != '\0') {
        const std::string s = v->Str + std::string(4, '\0');
        tag = MKTAG(s[0], s[1], s[2], s[3]);
      }
      ist->CodecTag = tag;
      par->codec_tag = tag;
    }

    const TSpecifierOpt* codecName = MatchPerStream(o->CodecNames, ic, st);
    // A forced name goes through FindCodec; without one, the decoder is the library's default for
    // the stream's codec id, which may be null.
    ist->Dec = codecName ? FindCodec(codecName->Str, par->codec_type, false) : ff::avcodec_find_decoder(par->codec_id);
    // A forced decoder rewrites the stream's codec id. This happens before the option filtering
    // and the parameter copy, so both see the forced codec's id.
    if (codecName && ist->Dec) par->codec_id = ist->Dec->id;
    ist->DecoderOpts = FilterCodecOptions(o->Group->CodecOpts, par->codec_id, ic, st, ist->Dec);

    const bool typeDisabled = (o->VideoDisable && par->codec_type == AVMEDIA_TYPE_VIDEO) ||
                              (o->AudioDisable && par->codec_type == AVMEDIA_TYPE_AUDIO) ||
                              (o->SubtitleDisable && par->codec_type == AVMEDIA_TYPE_SUBTITLE) ||
                              (o->DataDisable && par->codec_type == AVMEDIA_TYPE_DATA);
    // Disabling a media type wins over any per-stream discard option.
    ist->UserSetDiscard = AVDISCARD_NONE;
    if (typeDisabled) {
      ist->UserSetDiscard = AVDISCARD_ALL;
    } else if (const TSpecifierOpt* v = MatchPerStream(o->Discard, ic, st)) {
      // The values are the decoder option skip_frame's; a real context is
      // needed because a failed parse is logged with it.
      const TCodecContextPtr probe(ff::avcodec_alloc_context3(nullptr));
      // The text is set on a throwaway context's skip_frame option and read back as an integer, so
      // the same named values are accepted. A failed allocation also counts as a parse error.
      // TCodecContextPtr frees the probe when this branch ends.
      int64_t value = 0;
      const bool ok = probe && ff::av_opt_set(probe, "skip_frame", v->Str.c_str(), 0) >= 0 &&
                      ff::av_opt_get_int(probe, "skip_frame", 0, &value) >= 0;
      if (!ok) FatalErrorFmt("Error parsing discard %s.", v->Str.c_str());
      ist->UserSetDiscard = static_cast<int>(value);
    }

    // The context is allocated even when no decoder was found, and then filled from the stream
    // parameters.
    ist->DecCtx.reset(ff::avcodec_alloc_context3(ist->Dec));
    if (ist->DecCtx == nullptr) FatalError("Error allocating the decoder context.");
    if (ff::avcodec_parameters_to_context(ist->DecCtx, par) < 0) FatalError("Error initializing the decoder context.");
    if (o->BitExact) ist->DecCtx->flags |= AV_CODEC_FLAG_BITEXACT;

    switch (par->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        // For video, a forced name that found nothing gets a second lookup by the stream's codec
        // id. The decoder context has already been allocated without a codec by this point.
        if (!ist->Dec) ist->Dec = ff::avcodec_find_decoder(par->codec_id);
        // Hints the decoder may use before it sees the first picture.
        if (st->sample_aspect_ratio.num) ist->DecCtx->sample_aspect_ratio = st->sample_aspect_ratio;
        // The average frame rate is passed on as is, even when it is zero. A user frame rate below
        // goes into ist->Framerate, not into the decoder context.
        ist->DecCtx->framerate = st->avg_frame_rate;
        if (const TSpecifierOpt* v = MatchPerStream(o->FrameRates, ic, st))
          if (ff::av_parse_video_rate(&ist->Framerate, v->Str.c_str()) < 0)
            FatalErrorFmt("Error parsing framerate %s.", v->Str.c_str());
        if (const TSpecifierOpt* v = MatchPerStream(o->TopFieldFirst, ic, st)) ist->TopFieldFirst = v->I;

        const TSpecifierOpt* hwaccel = MatchPerStream(o->HwaccelName, ic, st);
        const TSpecifierOpt* hwOutput = MatchPerStream(o->HwaccelOutputFormat, ic, st);
        if (hwaccel) {
          std::string name = hwaccel->Str;
          // cuvid and nvdec become cuda. Without an explicit output format they also default it to
          // CUDA; an explicit one is still applied further down.
          if (name == "cuvid" || name == "nvdec") {
            if (hwOutput == nullptr) {
              FFLogger().Log(this, llWarning,
                             "WARNING: defaulting hwaccel_output_format to cuda for compatibility with old "
                             "commandlines.");
              ist->HwaccelOutputFormat = AV_PIX_FMT_CUDA;
            }
            name = "cuda";
          }
          // none, auto and qsv each get their own fixed HwaccelId. Any other name must be a device
          // type the library knows; it gets HwaccelId 2 and that device type.
          if (name == "none") {
            ist->HwaccelId = 0;
          } else if (name == "auto") {
            ist->HwaccelId = 1;
          } else if (name == "qsv") {
            ist->HwaccelId = 4;
          } else {
            const AVHWDeviceType type = ff::av_hwdevice_find_type_by_name(name.c_str());
            if (type == AV_HWDEVICE_TYPE_NONE) {
              // The error text lists every device type the library iterates, starting from NONE
              // and stopping when it returns NONE again.
              std::string text = Format("Unrecognized hwaccel: %s.\r\nSupported hwaccels:", name.c_str());
              for (AVHWDeviceType t = ff::av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); t != AV_HWDEVICE_TYPE_NONE;
                   t = ff::av_hwdevice_iterate_types(t))
                text += Format(" %s", ff::av_hwdevice_get_type_name(t));
              FatalError(text);
            }
            ist->HwaccelId = 2;
            ist->HwaccelDeviceType = type;
          }
        }
        if (const TSpecifierOpt* v = MatchPerStream(o->HwaccelDevice, ic, st)) ist->HwaccelDevice = v->Str;
        // An explicit output format replaces the CUDA default. An unknown name is fatal.
        if (hwOutput) {
          ist->HwaccelOutputFormat = ff::av_get_pix_fmt(hwOutput->Str.c_str());
          if (ist->HwaccelOutputFormat == AV_PIX_FMT_NONE)
            FatalErrorFmt("Unrecognised hwaccel output format: %s", hwOutput->Str.c_str());
        }
        break;
      }
      case AVMEDIA_TYPE_AUDIO:
        // The per-stream limit must be set before guessing, since GuessChannelLayout reads it.
        if (const TSpecifierOpt* v = MatchPerStream(o->GuessLayoutMax, ic, st)) ist->GuessLayoutMax = v->I;
        GuessChannelLayout(ist.get());
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (const TSpecifierOpt* v = MatchPerStream(o->FixSubDuration, ic, st)) ist->FixSubDuration = v->I;
        // The canvas size is parsed as a video size (for example "1280x720") into the width and
        // height fields.
        if (const TSpecifierOpt* v = MatchPerStream(o->CanvasSizes, ic, st))
          if (ff::av_parse_video_size(&ist->SubtitleCanvasWidth, &ist->SubtitleCanvasHeight, v->Str.c_str()) < 0)
            FatalErrorFmt("Invalid canvas size: %s.", v->Str.c_str());
        break;
      default:
        break;
    }
    // Copying back makes the guessed layout, forced codec id and forced tag visible in the
    // stream's codecpar.
    if (ff::avcodec_parameters_from_context(par, ist->DecCtx) < 0)
      FatalError("Error initializing the decoder context.");
    InputStreams.push_back(std::move(ist));
  }
}

// Each key is first stripped of its specifier, so "b:v" is checked as "b". A key that is a generic
// codec option but lacks the flag for this direction is an error. A key that no stream of this
// file received in its filtered options only gets a warning.
void TCustomFFmpegOpt::CheckCodecOptionsUsed(TOptionsContext* o, int fileIndex, const std::string& fileName,
                                             bool output) {
  const int wanted = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
  const TDictionary& codecOpts = o->Group->CodecOpts;
  for (const AVDictionaryEntry* e = codecOpts.Next(nullptr); e; e = codecOpts.Next(e)) {
    const std::string key = std::string(e->key).substr(0, std::string(e->key).find(':'));
    const AVClass* cc = ff::avcodec_get_class();
    const AVClass* fc = ff::avformat_get_class();
    // The option is found with child classes included, which supplies the flags and help text. The
    // search without children decides whether the key is a generic codec option at all.
    const AVOption* option = ff::av_opt_find(&cc, key.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
    const AVOption* generic = ff::av_opt_find(&cc, key.c_str(), nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    // Keys that are not generic codec options, or that are also format options, are skipped.
    if (!option || !generic || ff::av_opt_find(&fc, key.c_str(), nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ))
      continue;
    if (output && key == "gop_timecode") continue;
    if (!(option->flags & wanted)) {
      LastErrorText = Format("Codec AVOption %s (%s) specified for %s file #%d (%s) is not a%s option.", key.c_str(),
                             option->help ? option->help : "", output ? "output" : "input", fileIndex,
                             fileName.c_str(), output ? "n encoding" : " decoding");
      FFLogger().Log(this, llError, LastErrorText);
      // The text is logged, stored in LastErrorText and thrown, so the open does not continue.
      throw FFmpegException(LastErrorText);
    }
    bool used = false;
    if (output) {
      // This output file's streams are the ones from its OstIndex to the end of OutputStreams.
      for (size_t i = OutputFiles[fileIndex]->OstIndex; i < OutputStreams.size(); ++i)
        if (OutputStreams[i]->EncoderOpts.Get(key)) used = true;
    } else {
      for (const auto& ist : InputStreams)
        if (ist->FileIndex == fileIndex && ist->DecoderOpts.Get(key)) used = true;
    }
    if (!used)
      FFLogger().LogFmt(this, llWarning,
                        "Codec AVOption %s (%s) specified for %s file #%d (%s) has not been used for any stream. "
                        "The most likely reason is either wrong type (e.g. a video option with no video streams) "
                        "or that it is a private option of some %s which was not actually used for any stream.",
                        key.c_str(), option->help ? option->help : "", output ? "output" : "input", fileIndex,
                        fileName.c_str(), output ? "encoder" : "decoder");
  }
}

void TCustomFFmpegOpt::DumpAttachment(AVStream* st, const std::string& target) {
  // Runs after the input file's record has been appended, so the last InputFiles index is this
  // file's index.
  const int fileIndex = static_cast<int>(InputFiles.size()) - 1;
  if (!st->codecpar->extradata_size)
    FatalErrorFmt("No extradata to dump in stream #%d:%d.", fileIndex, st->index);
  std::string name = target;
  // Without a target name, the stream's case-sensitive "filename" tag supplies it; missing both is
  // fatal.
  if (name.empty()) {
    const AVDictionaryEntry* tag = ff::av_dict_get(st->metadata, "filename", nullptr, AV_DICT_MATCH_CASE);
    if (tag == nullptr)
      FatalErrorFmt("No filename specified and no \"filename\" tag in stream #%d:%d", fileIndex, st->index);
    name = tag->value;
  }
  if (FileOverwrite && NoFileOverwrite) FatalError("Error, both -y and -n supplied.");
  // The name is compared as a string with each input URL; a match is skipped with a warning rather
  // than written.
  for (size_t i = 0; i < InputFiles.size(); ++i)
    if (InputFiles[i]->Ctx && name == InputFiles[i]->Ctx->url) {
      FFLogger().LogFmt(this, llWarning, "Output %s same as Input #%d - ignored.", name.c_str(), int(i));
      return;
    }
  struct stat info {};
  // With FileOverwrite unset, any existing path is left alone and only a warning is logged.
  if (!FileOverwrite && stat(name.c_str(), &info) == 0) {
    LastErrorText = Format("File \"%s\" already exists. Ignored.", name.c_str());
    FFLogger().Log(this, llWarning, LastErrorText);
    return;
  }
  AVIOContext* out = nullptr;
  const AVIOInterruptCB callback = OutputInterruptCallback(this);
  if (ff::avio_open2(&out, name.c_str(), AVIO_FLAG_WRITE, &callback, nullptr) < 0)
    FatalErrorFmt("Could not open file %s for writing.", name.c_str());
  // The whole extradata block is written at once and flushed before the context is closed.
  ff::avio_write(out, st->codecpar->extradata, st->codecpar->extradata_size);
  ff::avio_flush(out);
  ff::avio_close(out);
}

// MaxInt64 means unset. With both a stop time and a duration, the stop time is dropped. A stop
// time alone becomes a duration counted from -ss, or from 0 without it: -ss 10 s and -to 25 s give
// a RecordingTime of 15 s.
bool TCustomFFmpegOpt::ResolveRecordingTime(TOptionsContext* o) {
  if (o->StopTime != MaxInt64 && o->RecordingTime != MaxInt64) {
    o->StopTime = MaxInt64;
    FFLogger().Log(this, llWarning, "-t and -to cannot be used together; using -t.");
  }
  if (o->StopTime != MaxInt64 && o->RecordingTime == MaxInt64) {
    const int64_t start = o->StartTime == NoTime ? 0 : o->StartTime;
    // A stop at or before the start is refused, with the text kept in LastErrorText.
    if (o->StopTime <= start) {
      LastErrorText = "-to value smaller than -ss; aborting.";
      FFLogger().Log(this, llError, LastErrorText);
      return false;
    }
    o->RecordingTime = o->StopTime - start;
  }
  return true;
}

// Returns the new input file index or a negative error code. The file and its stream records are
// appended only after the open and analysis succeed; every earlier failure leaves both lists as
// they were.
int TCustomFFmpegOpt::OpenInputFile(TOptionsContext* o, const std::string& options, const std::string& fileName,
                                    const std::string& presets) {
  const std::string name = FileNameToLibrary(fileName);
  int result = ParseOptions(o, options, ofInput, name, "input file", presets);
  if (result < 0) return result;

  if (!ResolveRecordingTime(o)) return AVERROR(EINVAL);

  const AVInputFormat* format = nullptr;
  // An empty format name leaves format null, so the library probes the input.
  if (!o->Format.empty()) {
    format = ff::av_find_input_format(o->Format.c_str());
    if (format == nullptr) {
      LastErrorText = Format("Unknown input format: \"%s\"", o->Format.c_str());
      FFLogger().Log(this, llFatal, LastErrorText);
      return AVERROR(EINVAL);
    }
  }

  // Owns the format context until the task's file record takes it.
  TInputContextPtr guard(ff::avformat_alloc_context());
  if (guard == nullptr) {
    LastErrorText = "avformat_alloc_context() failed";
    FFLogger().Log(this, llFatal, LastErrorText);
    return AVERROR(ENOMEM);
  }
  AVFormatContext* ic = guard;

  TDictionary& formatOpts = o->Group->FormatOpts;
  // Each setting uses only the last value given. Channels and framerate are passed only when a
  // forced format declares them as private options.
  if (const TSpecifierOpt* v = LastOf(o->SampleFmts)) formatOpts.Set("sample_fmt", v->Str);
  if (const TSpecifierOpt* v = LastOf(o->AudioSampleRate)) formatOpts.Set("sample_rate", std::to_string(v->I));
  if (const TSpecifierOpt* v = LastOf(o->AudioChannels); v && HasPrivateOption(format, "channels"))
    formatOpts.Set("channels", std::to_string(v->I));
  if (const TSpecifierOpt* v = LastOf(o->FrameRates); v && HasPrivateOption(format, "framerate"))
    formatOpts.Set("framerate", v->Str);
  if (const TSpecifierOpt* v = LastOf(o->FrameSizes)) formatOpts.Set("video_size", v->Str);
  if (const TSpecifierOpt* v = LastOf(o->FramePixFmts)) formatOpts.Set("pixel_format", v->Str);

  struct TForced {
    const char* Letter;
    AVMediaType Type;
  };
  // Only entries whose specifier is exactly the letter force a codec for the whole file here. A
  // "v:0" entry still applies per stream in AddInputStreams.
  for (const TForced& forced : {TForced{"v", AVMEDIA_TYPE_VIDEO}, TForced{"a", AVMEDIA_TYPE_AUDIO},
                                TForced{"s", AVMEDIA_TYPE_SUBTITLE}, TForced{"d", AVMEDIA_TYPE_DATA}}) {
    const TSpecifierOpt* v = LastWithSpecifier(o->CodecNames, forced.Letter);
    if (v == nullptr) continue;
    const AVCodec* codec = FindCodec(v->Str, forced.Type, false);
    switch (forced.Type) {
      case AVMEDIA_TYPE_VIDEO: ic->video_codec = codec; ic->video_codec_id = codec->id; break;
      case AVMEDIA_TYPE_AUDIO: ic->audio_codec = codec; ic->audio_codec_id = codec->id; break;
      case AVMEDIA_TYPE_SUBTITLE: ic->subtitle_codec = codec; ic->subtitle_codec_id = codec->id; break;
      default: ic->data_codec = codec; ic->data_codec_id = codec->id; break;
    }
  }

  ic->flags |= AVFMT_FLAG_NONBLOCK;
  if (o->BitExact) ic->flags |= AVFMT_FLAG_BITEXACT;
  ic->interrupt_callback = InputInterruptCallback(this);
  // scanSet is true when the user did not give scan_all_pmts. The default is then removed after
  // the open, so ReportUnusedFormatOptions does not flag it.
  const bool scanSet = formatOpts.Get("scan_all_pmts") == nullptr;
  if (scanSet) formatOpts.Set("scan_all_pmts", "1", AV_DICT_DONT_OVERWRITE);

  // LastReadTime is refreshed right before each blocking library call on this context.
  LastReadTime = ff::av_gettime_relative();
  // avformat_open_input takes the pointer by address and frees the context on failure, so the
  // guard gives up ownership for the duration of the call.
  AVFormatContext* opening = guard.release();
  result = ff::avformat_open_input(&opening, name.c_str(), format, formatOpts.Address());
  guard.reset(opening);  // nullptr when it failed: the library freed it then
  if (result < 0) {
    LastErrorText = ErrorText(name, result);
    FFLogger().Log(this, llFatal, LastErrorText);
    // An unknown protocol gets an extra hint naming the file: prefix.
    if (result == AVERROR_PROTOCOL_NOT_FOUND) FFLogger().LogFmt(this, llError, "Did you mean file:%s?", name.c_str());
    return result;
  }
  ic = guard;
  if (scanSet) formatOpts.Remove("scan_all_pmts");
  ReportUnusedFormatOptions(formatOpts, o->Group->CodecOpts);

  // Until the file record is appended, a failure must take this file's
  // stream records back out: they point into the context being closed.
  const size_t firstStream = InputStreams.size();
  // The guard resizes InputStreams back to firstStream on every exit, throw included, until Kept
  // is set. AddInputStreams appends later, so any early return drops those records.
  struct TStreamsGuard {
    std::vector<std::unique_ptr<TInputStream>>& Streams;
    size_t First;
    bool Kept = false;
    ~TStreamsGuard() {
      if (!Kept) Streams.resize(First);
    }
  } streamsGuard{InputStreams, firstStream};

  if (FindStreamInfo) {
    std::vector<TDictionary> perStream = SetupFindStreamInfoOptions(ic, o->Group->CodecOpts);
    std::vector<AVDictionary*> raw;
    for (TDictionary& d : perStream) raw.push_back(d.Get());
    if (OnBeforeFindStreamInfo) OnBeforeFindStreamInfo(this, ic);
    LastReadTime = ff::av_gettime_relative();
    // An empty per-stream list is passed as nullptr rather than as an empty array.
    result = ff::avformat_find_stream_info(ic, raw.empty() ? nullptr : raw.data());
    // The library may have replaced the dictionaries it was given.
    for (size_t i = 0; i < perStream.size(); ++i) *perStream[i].Address() = raw[i];
    if (result < 0) {
      LastErrorText = Format("%s: could not find codec parameters", name.c_str());
      FFLogger().Log(this, llFatal, LastErrorText);
      // A failed analysis is fatal only when the file has no streams; otherwise the open continues
      // with what was found.
      if (ic->nb_streams == 0) return result;
    }
  }
  // Given both, -ss wins and -sseof is dropped.
  if (o->StartTime != NoTime && o->StartTimeEof != NoTime) {
    FFLogger().LogFmt(this, llWarning, "Cannot use -ss and -sseof both, using -ss for %s", name.c_str());
    o->StartTimeEof = NoTime;
  }
  int64_t timestamp = o->StartTime == NoTime ? 0 : o->StartTime;
  // LongestInputDuration keeps the largest remaining length over all files, and only known
  // durations count. A 60 s file opened at -ss 20 s offers 40 s.
  if (ic->duration > 0) LongestInputDuration = std::max(LongestInputDuration, SaturatedSub(ic->duration, timestamp));

  if (o->StartTimeEof != NoTime) {
    // -sseof is measured back from the end and must be negative.
    if (o->StartTimeEof >= 0) {
      LastErrorText = "-sseof value must be negative; aborting";
      FFLogger().Log(this, llError, LastErrorText);
      return AVERROR(EINVAL);
    }
    if (ic->duration > 0) {
      // The start becomes duration plus the offset: a 60 s file with -sseof -10 s starts at 50 s.
      // With -70 s, the result is -10 s, so the value is ignored and no seek is made.
      o->StartTime = SaturatedAdd(o->StartTimeEof, ic->duration);
      if (o->StartTime < 0) {
        FFLogger().LogFmt(this, llWarning, "-sseof value seeks to before start of file %s; ignored", name.c_str());
        o->StartTime = NoTime;
      }
    } else {
      FFLogger().LogFmt(this, llWarning, "Cannot use -sseof, duration of %s not known", name.c_str());
    }
    if (o->StartTime != NoTime) timestamp = o->StartTime;
  }
  // Unless SeekTimestamp is set, the file's first timestamp is added, so -ss 10 s on a file
  // starting at 1.4 s targets 11.4 s. This also happens without -ss, and TsOffset below uses the
  // result.
  if (!o->SeekTimestamp && ic->start_time != NoTime) timestamp = SaturatedAdd(timestamp, ic->start_time);

  if (o->StartTime != NoTime) {
    int64_t seekTo = timestamp;
    // For formats that do not seek to PTS, the target moves back by 3*AV_TIME_BASE/23 (about 0.13
    // s) when any stream has a video delay.
    if (!(ic->iformat->flags & AVFMT_SEEK_TO_PTS))
      for (unsigned i = 0; i < ic->nb_streams; ++i)
        if (ic->streams[i]->codecpar->video_delay) {
          seekTo = SaturatedSub(seekTo, 3 * AV_TIME_BASE / 23);
          break;
        }
    LastReadTime = ff::av_gettime_relative();
    // The allowed range is anything up to the target. A failed seek is only a warning; reading
    // then starts wherever the demuxer is.
    if (ff::avformat_seek_file(ic, -1, std::numeric_limits<int64_t>::min(), seekTo, seekTo, 0) < 0)
      FFLogger().LogFmt(this, llWarning, "%s: could not seek to position %0.3f", name.c_str(),
                        static_cast<double>(timestamp) / AV_TIME_BASE);
  }

  // After the analysis and the seek: the records take the parameters the
  // analysis found, and the streams are only discarded once nothing needs to
  // read them (a seek without an index reads packets to find its place).
  AddInputStreams(o, ic);

  // The index printed is the one this file is about to receive.
  ff::av_dump_format(ic, static_cast<int>(InputFiles.size()), name.c_str(), 0);

  auto file = std::make_unique<TInputFile>();
  file->NbStreams = static_cast<int>(ic->nb_streams);
  // This file's records are the last NbStreams entries that AddInputStreams appended.
  file->IstIndex = static_cast<int>(InputStreams.size()) - file->NbStreams;
  file->StartTime = o->StartTime;
  file->RecordingTime = o->RecordingTime;
  file->InputTsOffset = o->InputTsOffset;
  // TsOffset is the -itsoffset value minus the start that is removed from timestamps. With CopyTs
  // that start is nothing, or the file's start time under StartAtZero; otherwise it is the seek
  // timestamp. For example, start 1.4 s with -ss 10 s gives -11.4 s.
  file->TsOffset = SaturatedSub(o->InputTsOffset,
                                (CopyTs ? (StartAtZero && ic->start_time != NoTime ? ic->start_time : 0) : timestamp));
  file->RateEmu = o->RateEmu;
  // RateEmuUsed stays set once any input file uses rate emulation.
  if (o->RateEmu) RateEmuUsed = true;
  file->AccurateSeek = o->AccurateSeek;
  file->Loop = o->Loop;
  file->Ctx = std::move(guard);
  // From here the stream guard keeps the records; the catch block below does the cleanup instead.
  streamsGuard.Kept = true;
  InputFiles.push_back(std::move(file));
  const int index = static_cast<int>(InputFiles.size()) - 1;

  try {
    // These checks run after the file is appended, since both read InputFiles. Their failure
    // removes the file and its streams and rethrows.
    CheckCodecOptionsUsed(o, index, name, false);
    for (const TSpecifierOpt& dump : o->DumpAttachment)
      for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        // A negative result is an invalid specifier. Every matching attachment stream is dumped,
        // so one entry can write several files.
        const int match = ff::avformat_match_stream_specifier(ic, st, dump.Specifier.c_str());
        if (match < 0) FatalErrorFmt("Invalid stream specifier: %s.", dump.Specifier.c_str());
        if (match > 0 && st->codecpar->codec_type == AVMEDIA_TYPE_ATTACHMENT) DumpAttachment(st, dump.Str);
      }
  } catch (...) {
    // A failed open leaves nothing of this file behind.
    InputStreams.resize(InputFiles.back()->IstIndex);
    InputFiles.pop_back();
    throw;
  }
  // InputOpened is set only after an open that fully succeeded.
  InputOpened = true;
  return index;
}

}  // namespace engine
