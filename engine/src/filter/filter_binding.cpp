// Binding filter graphs to streams while files are opened: a simple graph
// joins one input stream to one output stream; a complex graph's labelled
// and unlabelled pads are matched with input streams, and its outputs wait
// for output streams. Building the library graph is left to the run.
#include <cstdlib>

#include "engine/logger.h"
#include "task/ffmpeg_opt.h"

namespace engine {

namespace {

// Frees a parsed graph's leftover pads and the throw-away graph.
struct TParsedGraph {
  AVFilterGraph* Graph = nullptr;
  AVFilterInOut* Inputs = nullptr;
  AVFilterInOut* Outputs = nullptr;
  // Runs on every return from InitComplexFilterGraph, including the early error returns, so the
  // parsed pads and the throw-away graph never outlive the binding step.
  ~TParsedGraph() {
    ff::avfilter_inout_free(&Inputs);
    ff::avfilter_inout_free(&Outputs);
    ff::avfilter_graph_free(&Graph);
  }
};

}  // namespace

// Builds a link name for messages and the filter records: the filter instance's name, plus ":" and
// the pad's name only when that side has more than one pad. A filter "f" with one input gives "f";
// with two inputs, pad 1 named "b" gives "f:b". A null instance name gives the empty start.
std::string TCustomFFmpegOpt::DescribeFilterLink(const AVFilterInOut* inout, bool input) {
  const AVFilterContext* ctx = inout->filter_ctx;
  const AVFilterPad* pads = input ? ctx->input_pads : ctx->output_pads;
  const unsigned count = input ? ctx->nb_inputs : ctx->nb_outputs;
  std::string name = ctx->name ? ctx->name : "";
  if (count > 1) {
    name += ':';
    name += ff::avfilter_pad_get_name(pads, inout->pad_idx);
  }
  return name;
}

// Creates one graph with exactly one input record and one output record and cross-links them. The
// streams keep raw pointers to records owned by the graph, which FilterGraphs owns, so these
// pointers stay valid only while FilterGraphs holds the graph. Index is the graph's position
// before it is appended.
void TCustomFFmpegOpt::InitSimpleFilterGraph(TInputStream* ist, TOutputStream* ost) {
  auto fg = std::make_unique<TFilterGraph>();
  fg->Index = static_cast<int>(FilterGraphs.size());

  auto ofilter = std::make_unique<TOutputFilter>();
  ofilter->Ost = ost;
  ofilter->Graph = fg.get();
  ofilter->Type = ost->St->codecpar->codec_type;
  ost->Filter = ofilter.get();
  fg->Outputs.push_back(std::move(ofilter));

  auto ifilter = std::make_unique<TInputFilter>();
  ifilter->Ist = ist;
  ifilter->Graph = fg.get();
  ifilter->Type = ist->St->codecpar->codec_type;
  ist->Filters.push_back(ifilter.get());
  fg->Inputs.push_back(std::move(ifilter));

  FilterGraphs.push_back(std::move(fg));
}

// Picks the input stream for one input pad of a parsed complex graph, marks it as used and appends
// an input record; every failure ends the run.
void TCustomFFmpegOpt::InitInputFilter(TFilterGraph* fg, AVFilterInOut* in) {
  const AVMediaType type = ff::avfilter_pad_get_type(in->filter_ctx->input_pads, in->pad_idx);
  if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
    FatalError("Only video and audio filters supported currently.");
  const char* desc = fg->GraphDesc->c_str();

  TInputStream* ist = nullptr;
  if (in->name) {
    // "[file:specifier]": the first stream of that file of the pad's type
    // (a bitmap subtitle may feed a video pad) that matches.
    char* rest = nullptr;
    // Base 0 also accepts hex and octal prefixes; rest equal to the name means no digits were
    // read. "1:v" gives file 1 and specifier "v".
    const long fileIndex = std::strtol(in->name, &rest, 0);
    if (rest == in->name || fileIndex < 0 || fileIndex >= static_cast<long>(InputFiles.size()))
      FatalErrorFmt("Invalid file index %d in filtergraph description %s.", static_cast<int>(fileIndex), desc);
    const char* spec = *rest == ':' ? rest + 1 : rest;
    const TInputFile& file = *InputFiles[fileIndex];
    for (unsigned i = 0; i < file.Ctx->nb_streams; ++i) {
      AVStream* st = file.Ctx->streams[i];
      const AVMediaType streamType = st->codecpar->codec_type;
      if (streamType != type && !(streamType == AVMEDIA_TYPE_SUBTITLE && type == AVMEDIA_TYPE_VIDEO)) continue;
      const int match = ff::avformat_match_stream_specifier(file.Ctx, st, spec);
      // A negative result means the specifier itself is malformed, not just unmatched.
      if (match < 0) FatalErrorFmt("Invalid stream specifier: %s.", spec);
      if (match > 0) {
        // A file's streams sit consecutively in InputStreams from IstIndex on.
        ist = InputStreams[file.IstIndex + i].get();
        break;
      }
    }
    if (ist == nullptr)
      FatalErrorFmt("Stream specifier \"%s\" in filtergraph description %s matches no streams.", spec, desc);
    if (ist->UserSetDiscard == AVDISCARD_ALL)
      FatalErrorFmt("Stream specifier \"%s\" in filtergraph description %s matches a disabled input stream.", spec,
                    desc);
  } else {
    // The first stream of the pad's type that nothing uses yet.
    for (const auto& candidate : InputStreams) {
      if (candidate->UserSetDiscard == AVDISCARD_ALL) continue;
      // A nonzero Discard marks a stream that no output uses yet, so each unlabelled pad takes a
      // different stream.
      if (candidate->DecCtx->codec_type == type && candidate->Discard) {
        ist = candidate.get();
        break;
      }
    }
    if (ist == nullptr)
      FatalErrorFmt("Cannot find a matching stream for unlabeled input pad %d on filter %s", in->pad_idx,
                    in->filter_ctx->name);
  }

  // Claims the stream, asks for it to be decoded, and stops the demuxer from dropping its packets.
  ist->Discard = 0;
  ist->DecodingNeeded |= DecodingForFilter;
  ist->St->discard = AVDISCARD_NONE;

  auto ifilter = std::make_unique<TInputFilter>();
  ifilter->Ist = ist;
  ifilter->Graph = fg;
  // Taken from the stream, so a subtitle stream feeding a video pad records a subtitle type.
  ifilter->Type = ist->St->codecpar->codec_type;
  ifilter->Name = DescribeFilterLink(in, true);
  ist->Filters.push_back(ifilter.get());
  fg->Inputs.push_back(std::move(ifilter));
}

// Parses the description into a throw-away graph only to list its open pads: inputs are bound to
// streams at once, outputs become records waiting for output streams. Returns a negative error on
// allocation or parse failure.
int TCustomFFmpegOpt::InitComplexFilterGraph(TFilterGraph* fg) {
  TParsedGraph parsed;
  parsed.Graph = ff::avfilter_graph_alloc();
  if (parsed.Graph == nullptr) return AVERROR(ENOMEM);
  parsed.Graph->nb_threads = 1;
  // Only the pads matter here; no conversion filters are wanted.
  ff::avfilter_graph_set_auto_convert(parsed.Graph, AVFILTER_AUTO_CONVERT_NONE);
  const int result = ff::avfilter_graph_parse2(parsed.Graph, fg->GraphDesc->c_str(), &parsed.Inputs, &parsed.Outputs);
  if (result < 0) return result;

  for (AVFilterInOut* cur = parsed.Inputs; cur; cur = cur->next) InitInputFilter(fg, cur);
  for (AVFilterInOut* cur = parsed.Outputs; cur; cur = cur->next) {
    auto ofilter = std::make_unique<TOutputFilter>();
    ofilter->Graph = fg;
    // An engaged OutTmp (the label, or empty when unlabelled) marks the output as not yet bound to
    // a stream.
    ofilter->OutTmp = cur->name ? cur->name : "";
    ofilter->Type = ff::avfilter_pad_get_type(cur->filter_ctx->output_pads, cur->pad_idx);
    ofilter->Name = DescribeFilterLink(cur, false);
    fg->Outputs.push_back(std::move(ofilter));
  }
  // Makes InitComplexFilters skip this graph on later calls.
  fg->Bound = true;
  return 0;
}

// Binds the not-yet-bound complex graphs in FilterGraphs order and stops at the first error;
// graphs already bound are skipped, so calling it again is harmless.
int TCustomFFmpegOpt::InitComplexFilters() {
  for (const auto& fg : FilterGraphs) {
    if (fg->IsSimple() || fg->Bound) continue;
    const int result = InitComplexFilterGraph(fg.get());
    if (result < 0) return result;
  }
  return 0;
}

void TCustomFFmpegOpt::InitOutputFilter(TOutputFilter* ofilter, TOutputStream* ost) {
  // -1: the stream has no single source stream, being fed by a graph.
  ost->SourceIndex = -1;
  ost->Filter = ofilter;
  ofilter->Ost = ost;
  // -1 means any format until the encoder's wishes are set.
  ofilter->Format = -1;
  if (ost->StreamCopy)
    FatalErrorFmt("Streamcopy requested for output stream %d:%d, which is fed from a complex filtergraph. "
                  "Filtering and streamcopy cannot be used together.",
                  ost->FileIndex, ost->Index);
  // When both texts are set, the message names the script.
  if (!ost->Filters.empty() || !ost->FiltersScript.empty()) {
    const bool script = !ost->FiltersScript.empty();
    FatalErrorFmt("%s \"%s\" was specified through the %s option for output stream %d:%d, which is fed from a "
                  "complex filtergraph.\r\n%s and -filter_complex cannot be used together for the same stream.",
                  script ? "Filtergraph script" : "Filtergraph",
                  script ? ost->FiltersScript.c_str() : ost->Filters.c_str(), script ? "-filter_script" : "-vf/-af/-filter",
                  ost->FileIndex, ost->Index, script ? "-filter_script" : "-vf/-af/-filter");
  }
  // Disengaging OutTmp marks the output as bound.
  ofilter->OutTmp.reset();
}

// Creates a video or audio output stream (source index -1) for an unbound graph output and binds
// it; any other pad type ends the run.
TOutputStream* TCustomFFmpegOpt::NewStreamForGraphOutput(TOptionsContext* o, AVFormatContext* oc,
                                                         TOutputFilter* ofilter) {
  TOutputStream* ost = nullptr;
  switch (ofilter->Type) {
    case AVMEDIA_TYPE_VIDEO: ost = NewVideoStream(o, oc, -1); break;
    case AVMEDIA_TYPE_AUDIO: ost = NewAudioStream(o, oc, -1); break;
    default: FatalError("Only video and audio filters are supported currently.");
  }
  InitOutputFilter(ofilter, ost);
  return ost;
}

}  // namespace engine
