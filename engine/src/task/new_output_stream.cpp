// Creating an output stream: the library stream, the encoder (or stream
// copy) and every per-stream option of the file's argument text that
// applies to it.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/error_text.h"
#include "engine/logger.h"
#include "options/option_helpers.h"
#include "task/ffmpeg_opt.h"

namespace engine {

namespace {

// The library's quality unit per quantiser step.
constexpr int QpToLambda = 118;

// strtol with base 0 reads decimal, 0x-prefixed hex or 0-prefixed octal; only when the whole text
// is such a number is it the tag. An empty text also stops at its end and gives 0.
uint32_t ParseCodecTag(const std::string& text) {
  char* end = nullptr;
  const uint32_t tag = static_cast<uint32_t>(std::strtol(text.c_str(), &end, 0));
  if (*end == '\0') return tag;
  // Four NUL bytes are appended so a shorter text still has four characters, e.g. "mp4" packs as
  // 'm','p','4',0; "12ab" is not fully numeric and packs as its four characters.
  const std::string s = text + std::string(4, '\0');
  return MKTAG(s[0], s[1], s[2], s[3]);
}

// Returns false only when the file cannot be opened, leaving contents untouched; the file is read
// in binary mode, so its bytes come back unchanged.
bool ReadWholeFile(const std::string& name, std::string& contents) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  contents = text.str();
  return true;
}

}  // namespace

void TCustomFFmpegOpt::AbortCodecExperimental() { FatalError("abort codec experimental"); }

// Picks between encoding and stream copy from the stream's media type and the last matching -c
// entry. Stream copy leaves ost.Enc unset, which the later steps of NewOutputStream allow for.
void TCustomFFmpegOpt::ChooseEncoder(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost) {
  AVStream* st = ost.St;
  const AVMediaType type = st->codecpar->codec_type;
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE) {
    ost.StreamCopy = true;  // nothing to encode them with
    ost.EncodingNeeded = false;
    return;
  }
  // With no -c entry the codec id is guessed from the output format and file name, and the default
  // encoder for it is used; no such encoder is fatal.
  const TSpecifierOpt* name = MatchPerStream(o->CodecNames, oc, st);
  if (name == nullptr) {
    st->codecpar->codec_id = ff::av_guess_codec(oc->oformat, nullptr, oc->url, nullptr, type);
    ost.Enc = ff::avcodec_find_encoder(st->codecpar->codec_id);
    if (ost.Enc == nullptr) {
      FFLogger().LogFmt(this, llFatal,
                        "Automatic encoder selection failed for output stream #%d:%d. Default encoder for format "
                        "%s (codec %s) is probably disabled. Please choose an encoder manually.",
                        ost.FileIndex, ost.Index, oc->oformat->name, ff::avcodec_get_name(st->codecpar->codec_id));
      FatalErrorFmt("Error selecting an encoder for stream %d:%d", ost.FileIndex, ost.Index);
    }
  } else if (name->Str == "copy") {
    ost.StreamCopy = true;
  } else {
    // FindCodec checks that the named encoder has this stream's media type, so e.g. an audio
    // encoder named for a video stream is fatal.
    ost.Enc = FindCodec(name->Str, type, true);
    st->codecpar->codec_id = ost.Enc->id;
  }
  ost.EncodingNeeded = !ost.StreamCopy;
}

// Adds one stream to oc and one owned TOutputStream to OutputStreams, then applies every
// per-stream option that matches the new stream. The output file being built must already be the
// last entry of OutputFiles, as FileIndex is taken from its size. The returned pointer stays valid
// as OutputStreams grows, since each stream is held through its own unique_ptr.
TOutputStream* TCustomFFmpegOpt::NewOutputStream(TOptionsContext* o, AVFormatContext* oc, AVMediaType type,
                                                 int sourceIndex) {
  AVStream* st = ff::avformat_new_stream(oc, nullptr);
  if (st == nullptr) FatalError("Could not alloc stream.");
  const int index = static_cast<int>(oc->nb_streams) - 1;
  // StreamIdMap holds user-given stream ids by position; a negative entry, or a position past its
  // end, keeps the library's id.
  if (index < static_cast<int>(StreamIdMap.size()) && StreamIdMap[index] >= 0) st->id = StreamIdMap[index];

  OutputStreams.push_back(std::make_unique<TOutputStream>());
  TOutputStream& ost = *OutputStreams.back();
  ost.FileIndex = static_cast<int>(OutputFiles.size()) - 1;
  ost.Index = index;
  ost.St = st;
  ost.LastMuxDts = NoTime;
  // Set before ChooseEncoder, which reads the type from codecpar.
  st->codecpar->codec_type = type;
  ChooseEncoder(o, oc, ost);

  // For stream copy ost.Enc is null, and the context is allocated without an encoder; option
  // filtering below then uses AV_CODEC_ID_NONE.
  ost.EncCtx.reset(ff::avcodec_alloc_context3(ost.Enc));
  if (ost.EncCtx == nullptr) FatalError("Error allocating the encoding context.");
  ost.EncCtx->codec_type = type;
  ost.RefParams.reset(ff::avcodec_parameters_alloc());
  if (ost.RefParams == nullptr) FatalError("Error allocating the encoding parameters.");
  ost.EncoderOpts =
      FilterCodecOptions(o->Group->CodecOpts, ost.Enc ? ost.Enc->id : AV_CODEC_ID_NONE, oc, st, ost.Enc);
  if (o->BitExact) ost.EncCtx->flags |= AV_CODEC_FLAG_BITEXACT;

  if (const TSpecifierOpt* v = MatchPerStream(o->TimeBases, oc, st)) {
    AVRational q{0, 0};
    // Both parts must be positive, e.g. "1/90000"; a zero or negative part is fatal.
    if (ff::av_parse_ratio(&q, v->Str.c_str(), INT_MAX, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
      FatalErrorFmt("Invalid time base: %s", v->Str.c_str());
    st->time_base = q;
  }
  if (const TSpecifierOpt* v = MatchPerStream(o->EncTimeBases, oc, st)) {
    // 0 (default) and -1 (the input's) are allowed as they stand.
    AVRational q{0, 0};
    if (ff::av_parse_ratio(&q, v->Str.c_str(), INT_MAX, 0, nullptr) < 0 || q.den <= 0)
      FatalErrorFmt("Invalid time base: %s", v->Str.c_str());
    ost.EncTimebase = q;
  }

  if (const TSpecifierOpt* v = MatchPerStream(o->MaxFrames, oc, st)) ost.MaxFrames = v->I64;
  // Warns once for a non-video stream when any -frames entry has no specifier; the break stops
  // after the first such entry.
  if (type != AVMEDIA_TYPE_VIDEO)
    for (const TSpecifierOpt& entry : o->MaxFrames)
      if (entry.Specifier.empty()) {
        FFLogger().Log(this, llWarning, "Applying unspecific -frames to non video streams, maybe you meant -vframes ?");
        break;
      }
  if (const TSpecifierOpt* v = MatchPerStream(o->CopyInitialNonKeyframes, oc, st)) ost.CopyInitialNonkeyframes = v->I;
  if (const TSpecifierOpt* v = MatchPerStream(o->CopyPriorStart, oc, st)) ost.CopyPriorStart = v->I;

  // An empty filter string means no bitstream filter for this stream.
  if (const TSpecifierOpt* v = MatchPerStream(o->BitstreamFilters, oc, st); v && !v->Str.empty()) {
    AVBSFContext* bsf = nullptr;
    const int result = ff::av_bsf_list_parse_str(v->Str.c_str(), &bsf);
    // The context is taken into ownership before the result is checked, so whatever the parse left
    // behind is freed in either case.
    ost.BsfCtx.reset(bsf);
    if (result < 0)
      FatalErrorFmt("Error parsing bitstream filter sequence \"%s\": %s", v->Str.c_str(), ErrorText(result).c_str());
  }
  // The same tag goes to the stream parameters and to the encoder context.
  if (const TSpecifierOpt* v = MatchPerStream(o->CodecTags, oc, st))
    st->codecpar->codec_tag = ost.EncCtx->codec_tag = ParseCodecTag(v->Str);
  // A negative quality leaves the encoder's own rate control. Example: 2.5 gives flags with QSCALE
  // and global_quality 118 * 2.5 = 295; the cast drops any fraction.
  if (const TSpecifierOpt* v = MatchPerStream(o->QScale, oc, st); v && v->D >= 0) {
    ost.EncCtx->flags |= AV_CODEC_FLAG_QSCALE;
    ost.EncCtx->global_quality = static_cast<int>(QpToLambda * v->D);
  }
  if (const TSpecifierOpt* v = MatchPerStream(o->Disposition, oc, st)) ost.Disposition = v->Str;
  if (const TSpecifierOpt* v = MatchPerStream(o->MaxMuxingQueueSize, oc, st)) ost.MaxMuxingQueueSize = v->I;

  // Formats that keep codec setup data in their header need the encoder to put it in extradata
  // rather than in the packets.
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) ost.EncCtx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The group's scaler and resampler options are copied, so the per-stream change below does not
  // reach other streams.
  ost.SwsDict = o->Group->SwsOpts.Copy();
  ost.SwrOpts = o->Group->SwrOpts.Copy();
  // A codec with exactly 24 bits per sample gets 24-bit resampler output.
  if (ost.Enc && ff::av_get_exact_bits_per_sample(ost.Enc->id) == 24) ost.SwrOpts.Set("output_sample_bits", "24");
  ost.ResampleOpts = o->Group->ResampleOpts.Copy();

  // The sync stream starts out as the source stream; a negative sourceIndex means no input stream
  // feeds this output.
  ost.SourceIndex = sourceIndex;
  ost.SyncIndex = sourceIndex;
  if (sourceIndex >= 0) {
    TInputStream& ist = *InputStreams[sourceIndex];
    // Marks the source input stream as used and gives its library stream the discard setting the
    // user chose.
    ist.Discard = 0;
    ist.St->discard = static_cast<AVDiscard>(ist.UserSetDiscard);
  }
  return &ost;
}

// Returns the filtergraph text: the script file's contents, else the inline -filter text, else the
// pass-through "null" for video or "anull" for any other type. Setting both a script and inline
// text is fatal, as is a script that cannot be opened.
std::string TCustomFFmpegOpt::OutputStreamFilters(TOptionsContext*, AVFormatContext*, TOutputStream& ost) {
  if (!ost.FiltersScript.empty() && !ost.Filters.empty())
    FatalErrorFmt("Both -filter and -filter_script set for output stream #%d:%d.", ost.FileIndex, ost.Index);
  if (!ost.FiltersScript.empty()) {
    std::string text;
    if (!ReadWholeFile(ost.FiltersScript, text)) {
      FFLogger().LogFmt(this, llError, "Cannot read filter script \"%s\"", ost.FiltersScript.c_str());
      FatalError("get_ost_filters() failed");
    }
    return text;
  }
  if (!ost.Filters.empty()) return ost.Filters;
  return ost.St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? "null" : "anull";
}

// Takes the last matching -filter_script and -filter entries. Returns true when the stream is
// encoded, so the caller goes on to set encoder options, and false for stream copy after
// CheckStreamcopyFilters.
bool TCustomFFmpegOpt::TakeStreamFilters(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost) {
  if (const TSpecifierOpt* v = MatchPerStream(o->FilterScripts, oc, ost.St)) ost.FiltersScript = v->Str;
  if (const TSpecifierOpt* v = MatchPerStream(o->Filters, oc, ost.St)) ost.Filters = v->Str;
  ost.FilterScript = !ost.FiltersScript.empty();
  if (!ost.StreamCopy) return true;
  CheckStreamcopyFilters(o, oc, ost);
  return false;
}

// Stream copy with any filter given is fatal, naming the script if one was set and the inline text
// otherwise.
void TCustomFFmpegOpt::CheckStreamcopyFilters(TOptionsContext*, AVFormatContext*, TOutputStream& ost) {
  if (ost.FiltersScript.empty() && ost.Filters.empty()) return;
  const bool script = !ost.FiltersScript.empty();
  FatalErrorFmt("%s \"%s\" was defined for %s output stream %d:%d but codec copy was selected.\r\n"
                "Filtering and streamcopy cannot be used together.",
                script ? "Filtergraph script" : "Filtergraph", script ? ost.FiltersScript.c_str() : ost.Filters.c_str(),
                ff::av_get_media_type_string(ost.St->codecpar->codec_type), ost.FileIndex, ost.Index);
}

TOutputStream* TCustomFFmpegOpt::NewVideoStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream& ost = *NewOutputStream(o, oc, AVMEDIA_TYPE_VIDEO, sourceIndex);
  AVStream* st = ost.St;

  const TSpecifierOpt* rate = MatchPerStream(o->FrameRates, oc, st);
  if (rate && ff::av_parse_video_rate(&ost.FrameRate, rate->Str.c_str()) < 0)
    FatalErrorFmt("Invalid framerate value: %s", rate->Str.c_str());
  // The frame rate is still applied; the log only warns about the combination.
  if (rate && VideoSyncMethod == 0)
    FFLogger().Log(this, llError, "Using -vsync 0 and -r can produce invalid output files");
  if (const TSpecifierOpt* v = MatchPerStream(o->ForceFps, oc, st)) ost.ForceFps = v->I;
  if (const TSpecifierOpt* v = MatchPerStream(o->FrameAspectRatios, oc, st)) {
    AVRational q{0, 0};
    // Each part of the ratio is limited to 255, and both parts must be positive, e.g. "16:9".
    if (ff::av_parse_ratio(&q, v->Str.c_str(), 255, 0, nullptr) < 0 || q.num <= 0 || q.den <= 0)
      FatalErrorFmt("Invalid aspect ratio: %s", v->Str.c_str());
    ost.FrameAspectRatio = q;
  }
  // Stream copy returns here, so none of the video encoding options are applied.
  if (!TakeStreamFilters(o, oc, ost)) return &ost;
  SetVideoEncodingOptions(o, oc, ost);
  return &ost;
}

TOutputStream* TCustomFFmpegOpt::NewAudioStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream& ost = *NewOutputStream(o, oc, AVMEDIA_TYPE_AUDIO, sourceIndex);
  AVStream* st = ost.St;
  AVCodecContext* enc = ost.EncCtx;

  // Stream copy returns before any encoder setting below.
  if (!TakeStreamFilters(o, oc, ost)) return &ost;
  if (const TSpecifierOpt* v = MatchPerStream(o->AudioChannels, oc, st)) {
    // The old layout is released before the context is given a layout of just a channel count,
    // with no order set.
    ff::av_channel_layout_uninit(&enc->ch_layout);
    enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
    enc->ch_layout.nb_channels = v->I;
  }
  if (const TSpecifierOpt* v = MatchPerStream(o->SampleFmts, oc, st)) {
    enc->sample_fmt = ff::av_get_sample_fmt(v->Str.c_str());
    if (enc->sample_fmt == AV_SAMPLE_FMT_NONE) FatalErrorFmt("Invalid sample format \"%s\"", v->Str.c_str());
  }
  if (const TSpecifierOpt* v = MatchPerStream(o->AudioSampleRate, oc, st)) enc->sample_rate = v->I;
  if (const TSpecifierOpt* v = MatchPerStream(o->Apad, oc, st)) ost.Apad = v->Str;
  ost.AvFilter = OutputStreamFilters(o, oc, ost);

  // -map_channel entries aimed at this stream (or at any stream).
  for (const TAudioChannelMap& map : o->AudioChannelMaps) {
    // A -1 output file or stream index matches any file or stream.
    if ((map.OutputFileIndex != -1 && map.OutputFileIndex != ost.FileIndex) ||
        (map.OutputStreamIndex != -1 && map.OutputStreamIndex != st->index))
      continue;
    const TInputStream* ist = nullptr;
    // An entry with ChannelIndex -1 needs no input stream and is kept as it stands; any other
    // entry needs a source stream and is kept only when its input file and stream are that source.
    if (map.ChannelIndex != -1) {
      if (ost.SourceIndex < 0)
        FatalErrorFmt("Cannot determine input stream for channel mapping %d.%d", ost.FileIndex, st->index);
      ist = InputStreams[ost.SourceIndex].get();
    }
    if (ist == nullptr || (ist->FileIndex == map.FileIndex && ist->St->index == map.StreamIndex))
      ost.AudioChannelsMap.push_back(map.ChannelIndex);
  }
  return &ost;
}

TOutputStream* TCustomFFmpegOpt::NewSubtitleStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream& ost = *NewOutputStream(o, oc, AVMEDIA_TYPE_SUBTITLE, sourceIndex);
  // A frame size applies only to encoded subtitles, read into the encoder context's width and
  // height.
  if (!ost.StreamCopy)
    if (const TSpecifierOpt* v = MatchPerStream(o->FrameSizes, oc, ost.St))
      if (ff::av_parse_video_size(&ost.EncCtx->width, &ost.EncCtx->height, v->Str.c_str()) < 0)
        FatalErrorFmt("Invalid frame size: %s.", v->Str.c_str());
  return &ost;
}

TOutputStream* TCustomFFmpegOpt::NewDataStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_DATA, sourceIndex);
  // ChooseEncoder marks data streams as stream copy, so this check passes for streams made through
  // it.
  if (!ost->StreamCopy) FatalError("Data stream encoding not supported yet (only streamcopy)");
  return ost;
}

TOutputStream* TCustomFFmpegOpt::NewUnknownStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_UNKNOWN, sourceIndex);
  if (!ost->StreamCopy) FatalError("Unknown stream encoding not supported yet (only streamcopy)");
  return ost;
}

TOutputStream* TCustomFFmpegOpt::NewAttachmentStream(TOptionsContext* o, AVFormatContext* oc, int sourceIndex) {
  TOutputStream* ost = NewOutputStream(o, oc, AVMEDIA_TYPE_ATTACHMENT, sourceIndex);
  // An attachment is always stream copy, whatever the options say.
  ost->StreamCopy = true;
  ost->Finished = EncoderFinished;  // an attachment has no packets to wait for
  return ost;
}

}  // namespace engine
