// Which streams an output carries: complex filter graph outputs first, then
// either the -map entries in order or, without maps, the best input stream
// of each kind the container takes.
#include "engine/logger.h"
#include "task/ffmpeg_opt.h"

namespace engine {

namespace {

// Scores of the automatic choice: analysed streams first, then the ones
// marked default, then the biggest picture / the most channels.
constexpr int64_t AnalysedBonus = 100000000;
// DefaultBonus is below AnalysedBonus, so analysis outranks disposition. Among unanalysed streams,
// a default 640x480 stream (307200 + 5000000) beats a non-default 1920x1080 one (2073600), but a
// non-default 3840x2160 stream (8294400) beats both.
constexpr int64_t DefaultBonus = 5000000;

// Only a discard the user set to "all" excludes a stream; lesser discard levels do not.
bool DiscardedByUser(const TInputStream& ist) { return ist.UserSetDiscard == AVDISCARD_ALL; }

// Whether stream analysis saw frames of the stream: then the decoded
// format is known. (The analysis frame count itself is not public.)
bool Analysed(const AVStream* st) { return st->codecpar->format >= 0; }

int64_t Bonus(const AVStream* st) {
  return (Analysed(st) ? AnalysedBonus : 0) + ((st->disposition & AV_DISPOSITION_DEFAULT) ? DefaultBonus : 0);
}

}  // namespace

// A kind is considered only if it is not disabled, no unlabelled graph output already supplied it,
// and the container can hold it. Video and audio take the single highest score. Because the
// comparison is strict, ties keep the earlier stream, and a stream scoring 0 is never chosen.
void TCustomFFmpegOpt::ChooseStreamsAutomatically(TOptionsContext* o, AVFormatContext* oc, const std::string& name,
                                                  const bool typeChosen[AVMEDIA_TYPE_NB]) {
  const char* url = name.c_str();

  if (!o->VideoDisable && !typeChosen[AVMEDIA_TYPE_VIDEO] &&
      ff::av_guess_codec(oc->oformat, nullptr, url, nullptr, AVMEDIA_TYPE_VIDEO) != AV_CODEC_ID_NONE) {
    // A container whose video is a cover picture only takes cover pictures;
    // anywhere else a cover loses to any real video.
    const bool coverOnly =
        ff::avformat_query_codec(oc->oformat, oc->oformat->video_codec, 0) == static_cast<int>(MKTAG('A', 'P', 'I', 'C'));
    int64_t best = 0;
    int chosen = -1;
    for (size_t i = 0; i < InputStreams.size(); ++i) {
      const TInputStream& ist = *InputStreams[i];
      const AVStream* st = ist.St;
      if (DiscardedByUser(ist) || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const bool cover = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
      int64_t score = static_cast<int64_t>(st->codecpar->width) * st->codecpar->height + Bonus(st);
      // A cover picture in an ordinary container scores 1, so any real video scoring more than 1
      // replaces it.
      if (!coverOnly && cover) score = 1;
      if (coverOnly && !cover) continue;
      if (score > best) {
        best = score;
        chosen = static_cast<int>(i);
      }
    }
    if (chosen >= 0) NewVideoStream(o, oc, chosen);
  }

  if (!o->AudioDisable && !typeChosen[AVMEDIA_TYPE_AUDIO] &&
      ff::av_guess_codec(oc->oformat, nullptr, url, nullptr, AVMEDIA_TYPE_AUDIO) != AV_CODEC_ID_NONE) {
    int64_t best = 0;
    int chosen = -1;
    for (size_t i = 0; i < InputStreams.size(); ++i) {
      const TInputStream& ist = *InputStreams[i];
      const AVStream* st = ist.St;
      if (DiscardedByUser(ist) || st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      // An unanalysed, non-default stream with zero channels scores 0 and therefore cannot be
      // chosen.
      const int64_t score = st->codecpar->ch_layout.nb_channels + Bonus(st);
      if (score > best) {
        best = score;
        chosen = static_cast<int>(i);
      }
    }
    if (chosen >= 0) NewAudioStream(o, oc, chosen);
  }

  const TSpecifierOpt* subtitleCodec = nullptr;
  // The last codec entry whose specifier is exactly "s" is the one used.
  for (const TSpecifierOpt& entry : o->CodecNames)
    if (entry.Specifier == "s") subtitleCodec = &entry;
  const AVCodec* subtitleEncoder = ff::avcodec_find_encoder(oc->oformat->subtitle_codec);
  if (!o->SubtitleDisable && !typeChosen[AVMEDIA_TYPE_SUBTITLE] && (subtitleEncoder || subtitleCodec)) {
    // Text subtitles go to a text encoder, bitmaps to a bitmap one, unless
    // the user named the codec or a kind is not known.
    const AVCodecDescriptor* out = subtitleEncoder ? ff::avcodec_descriptor_get(subtitleEncoder->id) : nullptr;
    const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
    for (size_t i = 0; i < InputStreams.size(); ++i) {
      const TInputStream& ist = *InputStreams[i];
      if (DiscardedByUser(ist) || ist.St->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
      const AVCodecDescriptor* in = ff::avcodec_descriptor_get(ist.St->codecpar->codec_id);
      const int inKind = in ? in->props & kinds : 0;
      const int outKind = out ? out->props & kinds : 0;
      // Takes the first subtitle stream for which the user named a codec, the text/bitmap kinds
      // overlap, or either descriptor has no properties; only one subtitle stream is added.
      if (subtitleCodec || (inKind & outKind) || (in && out && (!in->props || !out->props))) {
        NewSubtitleStream(o, oc, static_cast<int>(i));
        break;
      }
    }
  }

  if (!o->DataDisable && !typeChosen[AVMEDIA_TYPE_DATA]) {
    const AVCodecID id = ff::av_guess_codec(oc->oformat, nullptr, url, nullptr, AVMEDIA_TYPE_DATA);
    // Unlike the other kinds, every data stream with the guessed codec id is added, not just one.
    if (id != AV_CODEC_ID_NONE)
      for (size_t i = 0; i < InputStreams.size(); ++i) {
        const TInputStream& ist = *InputStreams[i];
        if (!DiscardedByUser(ist) && ist.St->codecpar->codec_type == AVMEDIA_TYPE_DATA &&
            ist.St->codecpar->codec_id == id)
          NewDataStream(o, oc, static_cast<int>(i));
      }
  }
}

// Handles maps in order, so output streams follow the -map order. A label is resolved to the first
// graph output whose OutTmp equals it.
void TCustomFFmpegOpt::CreateMappedStreams(TOptionsContext* o, AVFormatContext* oc) {
  for (const TStreamMap& map : o->StreamMaps) {
    if (map.Disabled) continue;
    if (!map.LinkLabel.empty()) {
      TOutputFilter* found = nullptr;
      for (const auto& fg : FilterGraphs)
        for (const auto& ofilter : fg->Outputs)
          if (!found && ofilter->OutTmp && *ofilter->OutTmp == map.LinkLabel) found = ofilter.get();
      if (found == nullptr)
        FatalErrorFmt("Output with label \"%s\" does not exist in any defined filter graph, or was already used "
                      "elsewhere.",
                      map.LinkLabel.c_str());
      NewStreamForGraphOutput(o, oc, found);
      continue;
    }

    // Example: with file 1's IstIndex at 3, the map "1:2" selects input stream 5.
    const int sourceIndex = InputFiles[map.FileIndex]->IstIndex + map.StreamIndex;
    const TInputStream& ist = *InputStreams[sourceIndex];
    if (DiscardedByUser(ist))
      FatalErrorFmt("Stream #%d:%d is disabled and cannot be mapped.", map.FileIndex, map.StreamIndex);
    const AVMediaType type = ist.St->codecpar->codec_type;
    if ((o->SubtitleDisable && type == AVMEDIA_TYPE_SUBTITLE) || (o->AudioDisable && type == AVMEDIA_TYPE_AUDIO) ||
        (o->VideoDisable && type == AVMEDIA_TYPE_VIDEO) || (o->DataDisable && type == AVMEDIA_TYPE_DATA))
      continue;

    TOutputStream* ost = nullptr;
    switch (type) {
      case AVMEDIA_TYPE_VIDEO: ost = NewVideoStream(o, oc, sourceIndex); break;
      case AVMEDIA_TYPE_AUDIO: ost = NewAudioStream(o, oc, sourceIndex); break;
      case AVMEDIA_TYPE_SUBTITLE: ost = NewSubtitleStream(o, oc, sourceIndex); break;
      case AVMEDIA_TYPE_DATA: ost = NewDataStream(o, oc, sourceIndex); break;
      case AVMEDIA_TYPE_ATTACHMENT: ost = NewAttachmentStream(o, oc, sourceIndex); break;
      default:
        if (CopyUnknownStreams) {
          ost = NewUnknownStream(o, oc, sourceIndex);
        } else if (IgnoreUnknownStreams) {
          FFLogger().LogFmt(this, llWarning, "Cannot map stream #%d:%d - unsupported type.", map.FileIndex,
                            map.StreamIndex);
          continue;
        } else {
          FatalErrorFmt("Cannot map stream #%d:%d - unsupported type.\r\nIf you want unsupported types ignored "
                        "instead of failing, please use the -ignore_unknown option\r\nIf you want them copied, "
                        "please use -copy_unknown",
                        map.FileIndex, map.StreamIndex);
        }
    }
    // Runs only for input-stream maps; label maps skip it through continue.
    ost->SyncIndex = InputFiles[map.SyncFileIndex]->IstIndex + map.SyncStreamIndex;
  }
}

// Builds streams in a fixed order: unlabelled graph outputs first, then either the maps or the
// automatic choice, which only looks at the kinds not yet supplied.
void TCustomFFmpegOpt::CreateOutputStreams(TOptionsContext* o, AVFormatContext* oc, const std::string& name) {
  // Unlabelled outputs of complex graphs take the first streams; their kind
  // is then not chosen automatically.
  bool typeChosen[AVMEDIA_TYPE_NB] = {};
  for (const auto& fg : FilterGraphs)
    for (const auto& ofilter : fg->Outputs) {
      // Outputs with no OutTmp, or with a non-empty label, are skipped; labelled ones wait for a
      // -map that names them.
      if (!ofilter->OutTmp || !ofilter->OutTmp->empty()) continue;
      // The bounds check keeps typeChosen from being indexed with an out-of-range type.
      if (ofilter->Type >= 0 && ofilter->Type < AVMEDIA_TYPE_NB) typeChosen[ofilter->Type] = true;
      NewStreamForGraphOutput(o, oc, ofilter.get());
    }

  if (o->StreamMaps.empty())
    ChooseStreamsAutomatically(o, oc, name, typeChosen);
  else
    CreateMappedStreams(o, oc);
}

}  // namespace engine
