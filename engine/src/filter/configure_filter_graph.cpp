// Building (and rebuilding) a task's library filter graph from its text:
// sources and sinks around the user's filters, the parameters the sinks
// settled on, and the frames, subtitles and end marks that waited for it.
#include <string>

#include "engine/logger.h"
#include "filter/filter_internal.h"

namespace engine {

namespace {

using namespace filter_internal;

// The unconnected pads avfilter_graph_parse2 hands back.
struct TInOutList {
  AVFilterInOut* List = nullptr;
  TInOutList() = default;
  TInOutList(const TInOutList&) = delete;
  TInOutList& operator=(const TInOutList&) = delete;
  ~TInOutList() { ff::avfilter_inout_free(&List); }
};

const char* CountText(const AVFilterInOut* list) {
  if (list == nullptr) return "0";
  return list->next ? ">1" : "1";
}

// "key=value" pairs of dict joined by ':'.
std::string JoinOptions(const TDictionary& dict) {
  std::string text;
  for (const AVDictionaryEntry* e = dict.Next(nullptr); e; e = dict.Next(e)) {
    if (!text.empty()) text += ':';
    text += e->key;
    text += '=';
    text += e->value;
  }
  return text;
}

// Threads and the options of automatically inserted scalers and resamplers.
int SetGraphOptions(const TCustomFFmpeg& task, TFilterGraph* fg) {
  AVFilterGraph* graph = fg->Graph;
  if (!fg->IsSimple()) {
    graph->nb_threads = task.FilterComplexThreads;
    return 0;
  }
  graph->nb_threads = task.FilterThreads;
  const TOutputStream* ost = fg->Outputs[0]->Ost;
  const std::string sws = JoinOptions(ost->SwsDict);
  if (!sws.empty()) {
    const int result = ff::av_opt_set(graph, "scale_sws_opts", sws.c_str(), 0);
    if (result < 0) return result;
  }
  const std::string swr = JoinOptions(ost->SwrOpts);
  if (!swr.empty()) {
    const int result = ff::av_opt_set(graph, "aresample_swr_opts", swr.c_str(), 0);
    if (result < 0) return result;
  }
  if (const char* threads = ost->EncoderOpts.Get("threads")) {
    const int result = ff::av_opt_set(graph, "threads", threads, 0);
    if (result < 0) return result;
  }
  return 0;
}

// What the sinks settled on, so that a rebuilt graph produces the same.
void ReadBackSinks(TFilterGraph* fg) {
  for (const auto& ofilter : fg->Outputs) {
    const AVFilterContext* sink = ofilter->Filter;
    ofilter->Format = ff::av_buffersink_get_format(sink);
    ofilter->Width = ff::av_buffersink_get_w(sink);
    ofilter->Height = ff::av_buffersink_get_h(sink);
    ofilter->SampleRate = ff::av_buffersink_get_sample_rate(sink);
    ff::av_channel_layout_uninit(&ofilter->ChannelLayout);
    ff::av_buffersink_get_ch_layout(sink, &ofilter->ChannelLayout);
  }
}

int CheckEncoders(TCustomFFmpeg& task, TFilterGraph* fg) {
  for (const auto& ofilter : fg->Outputs) {
    const TOutputStream* ost = ofilter->Ost;
    if (ost->Enc == nullptr) {
      FFLogger().LogFmt(&task, llError, "Encoder (codec %s) not found for output stream #%d:%d",
                        ff::avcodec_get_name(ost->St->codecpar->codec_id), ost->FileIndex, ost->Index);
      return AVERROR(EINVAL);
    }
    // Fixed-size audio encoders want every frame but the last that size.
    if (ost->Enc->type == AVMEDIA_TYPE_AUDIO && !(ost->Enc->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) &&
        ost->EncCtx->frame_size > 0)
      ff::av_buffersink_set_frame_size(ofilter->Filter, ost->EncCtx->frame_size);
  }
  return 0;
}

// Hands the graph what arrived before it existed.
int ReplayWaiting(TCustomFFmpeg& task, TFilterGraph* fg) {
  for (const auto& ifilter : fg->Inputs) {
    while (!ifilter->FrameQueue.empty()) {
      TFramePtr frame = std::move(ifilter->FrameQueue.front());
      ifilter->FrameQueue.pop_front();
      const int result = ff::av_buffersrc_add_frame(ifilter->Filter, frame.get());
      if (result < 0) return result;
    }
  }
  // Subtitles before the end marks: a closed source would refuse them.
  for (const auto& ifilter : fg->Inputs) {
    TInputStream* ist = ifilter->Ist;
    if (ist->St->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE || !ist->Sub2VideoFrame) continue;
    while (!ist->SubQueue.empty()) {
      AVSubtitle sub = ist->SubQueue.front();
      ist->SubQueue.pop_front();
      task.Sub2VideoUpdate(ist, NoTime, &sub);
      ff::avsubtitle_free(&sub);
    }
  }
  for (const auto& ifilter : fg->Inputs) {
    if (!ifilter->Eof) continue;
    const int result = ff::av_buffersrc_add_frame(ifilter->Filter, nullptr);
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace

namespace filter_internal {

void FreeLibraryGraph(TFilterGraph* fg) {
  for (const auto& ifilter : fg->Inputs) ifilter->Filter = nullptr;
  for (const auto& ofilter : fg->Outputs) ofilter->Filter = nullptr;
  ff::avfilter_graph_free(&fg->Graph);
}

}  // namespace filter_internal

bool TCustomFFmpeg::HasAllInputFormats(const TFilterGraph* fg) const {
  for (const auto& ifilter : fg->Inputs)
    if (ifilter->Format < 0 && (ifilter->Type == AVMEDIA_TYPE_AUDIO || ifilter->Type == AVMEDIA_TYPE_VIDEO))
      return false;
  return true;
}

int TCustomFFmpeg::ConfigureFilterGraph(TFilterGraph* fg) {
  const bool simple = fg->IsSimple();
  const std::string desc = simple ? fg->Outputs.at(0)->Ost->AvFilter : *fg->GraphDesc;

  FreeLibraryGraph(fg);
  fg->Graph = ff::avfilter_graph_alloc();
  if (fg->Graph == nullptr) return AVERROR(ENOMEM);

  int result = SetGraphOptions(*this, fg);
  TInOutList inputs;
  TInOutList outputs;
  if (result >= 0) result = ff::avfilter_graph_parse2(fg->Graph, desc.c_str(), &inputs.List, &outputs.List);
  if (result >= 0) result = HwDeviceSetupForFilter(fg);
  if (result < 0) {
    FreeLibraryGraph(fg);
    return result;
  }

  if (simple && (inputs.List == nullptr || inputs.List->next || outputs.List == nullptr || outputs.List->next)) {
    FFLogger().LogFmt(this, llError,
                      "Simple filtergraph \"%s\" was expected to have exactly 1 input and 1 output. However, it had "
                      "%s input(s) and %s output(s). Please adjust, or use a complex filtergraph (-filter_complex) "
                      "instead.",
                      desc.c_str(), CountText(inputs.List), CountText(outputs.List));
    FreeLibraryGraph(fg);
    return AVERROR(EINVAL);
  }

  // The same text was parsed when the graph was bound, so the pads match
  // the records one to one; a mismatch would leave a pad unconnected.
  size_t index = 0;
  for (AVFilterInOut* cur = inputs.List; cur && result >= 0; cur = cur->next, ++index)
    result = index < fg->Inputs.size() ? ConfigureInputFilter(*this, fg, fg->Inputs[index].get(), cur)
                                       : AVERROR(EINVAL);
  if (result >= 0 && index != fg->Inputs.size()) result = AVERROR(EINVAL);
  index = 0;
  for (AVFilterInOut* cur = outputs.List; cur && result >= 0; cur = cur->next, ++index)
    result = index < fg->Outputs.size() ? ConfigureOutputFilter(*this, fg, fg->Outputs[index].get(), cur)
                                        : AVERROR(EINVAL);
  if (result >= 0 && index != fg->Outputs.size()) result = AVERROR(EINVAL);
  if (result >= 0) result = ff::avfilter_graph_config(fg->Graph, nullptr);
  if (result < 0) {
    FreeLibraryGraph(fg);
    return result;
  }

  ReadBackSinks(fg);
  fg->Reconfiguration = true;

  result = CheckEncoders(*this, fg);
  if (result < 0) return result;

  result = ReplayWaiting(*this, fg);
  if (result < 0) FreeLibraryGraph(fg);
  return result;
}

}  // namespace engine
