/*
 * Builds and drives the decoder's optional filter chain. Configure frees any earlier graph, then
 * creates the buffer source from the input's size, format, time base, aspect and any known frame
 * rate. It creates a sink limited to that pixel format, has the parser link the chain's text
 * between the two, and configures the graph. Matches lets the caller keep a built graph while the
 * text and input stay the same. Push and Pull pass pictures through, and a null Push flushes once.
 * Every failure path ends in Free, so a false return leaves no graph.
 */
#include "decoder/video_filter_graph.h"

#include "engine/error_text.h"
#include "util/format.h"

namespace engine {

namespace {

bool SameRational(AVRational a, AVRational b) { return a.num == b.num && a.den == b.den; }

// The inouts list the parser links the chain's open ends to.
struct TInOut {
  AVFilterInOut* Item = nullptr;
  // The parser takes and updates the lists through their addresses; whatever is left is freed here
  // on every way out of Configure.
  ~TInOut() {
    if (Item) ff::avfilter_inout_free(&Item);
  }
};

}  // namespace

bool TVideoFilterGraph::Matches(const std::string& filters, const TVideoFilterInput& input) const {
  // The rationals are compared term by term, so 1/25 and 2/50 count as different; FrameRate is not
  // compared, so a change of rate alone keeps the old graph.
  return Graph && filters == FFilters && input.Width == FInput.Width && input.Height == FInput.Height &&
         input.PixelFormat == FInput.PixelFormat && SameRational(input.TimeBase, FInput.TimeBase) &&
         SameRational(input.SampleAspect, FInput.SampleAspect);
}

void TVideoFilterGraph::Free() {
  // Free also runs from the destructor, so the function pointer is tested before it is called.
  if (Graph && ff::avfilter_graph_free) ff::avfilter_graph_free(&Graph);
  Graph = nullptr;
  Source = nullptr;
  Sink = nullptr;
  FFilters.clear();
  // Resetting the flag lets a rebuilt graph take a new end-of-stream push.
  FFlushed = false;
}

bool TVideoFilterGraph::Configure(const std::string& filters, const TVideoFilterInput& input, std::string& error,
                                  bool& configureFailed) {
  Free();
  configureFailed = false;
  Graph = ff::avfilter_graph_alloc();
  if (!Graph) {
    error = "Cannot create buffer source";
    return false;
  }
  // One picture at a time: threads would only add start-up cost.
  Graph->nb_threads = 1;

  std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", input.Width,
                            input.Height, input.PixelFormat, input.TimeBase.num, input.TimeBase.den,
                            input.SampleAspect.num, input.SampleAspect.den);
  // A rate of 0/0 or with a 0 part is left out of the source's arguments.
  if (input.FrameRate.num != 0 && input.FrameRate.den != 0)
    args += Format(":frame_rate=%d/%d", input.FrameRate.num, input.FrameRate.den);
  if (ff::avfilter_graph_create_filter(&Source, ff::avfilter_get_by_name("buffer"), "in", args.c_str(), nullptr,
                                       Graph) < 0) {
    error = "Cannot create buffer source";
    Free();
    return false;
  }
  if (ff::avfilter_graph_create_filter(&Sink, ff::avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                       Graph) < 0) {
    error = "Cannot create buffer sink";
    Free();
    return false;
  }
  // A one-entry list: the sink accepts only the input's pixel format.
  const AVPixelFormat formats[] = {static_cast<AVPixelFormat>(input.PixelFormat)};
  if (ff::av_opt_set_bin(Sink, "pix_fmts", reinterpret_cast<const uint8_t*>(formats), sizeof formats,
                         AV_OPT_SEARCH_CHILDREN) < 0) {
    error = "Cannot set output pixel format";
    Free();
    return false;
  }

  TInOut outputs;
  TInOut inputs;
  outputs.Item = ff::avfilter_inout_alloc();
  inputs.Item = ff::avfilter_inout_alloc();
  // The result stays ENOMEM when either list could not be allocated, so that case takes the error
  // path below.
  int result = AVERROR(ENOMEM);
  if (outputs.Item && inputs.Item) {
    // The source's open end is labelled "in" and the sink's "out", the names the chain's text
    // links to.
    outputs.Item->name = ff::av_strdup("in");
    outputs.Item->filter_ctx = Source;
    inputs.Item->name = ff::av_strdup("out");
    inputs.Item->filter_ctx = Sink;
    result = ff::avfilter_graph_parse_ptr(Graph, filters.c_str(), &inputs.Item, &outputs.Item, nullptr);
    if (result >= 0) result = ff::avfilter_graph_config(Graph, nullptr);
  }
  if (result < 0) {
    error = Format("Error while configuring the filtergraph: %s", ErrorText(result).c_str());
    // This is set here, including when the lists could not be allocated; failures while creating
    // the source or sink leave it false.
    configureFailed = true;
    Free();
    return false;
  }
  FFilters = filters;
  FInput = input;
  return true;
}

int TVideoFilterGraph::Push(AVFrame* frame) {
  if (!Graph) return AVERROR(EINVAL);
  if (!frame) {
    // A second end-of-stream push returns 0 without reaching the source.
    if (FFlushed) return 0;
    FFlushed = true;
  }
  // AV_BUFFERSRC_FLAG_KEEP_REF makes the source take its own reference, so the caller still owns
  // frame afterwards.
  return ff::av_buffersrc_add_frame_flags(Source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
}

int TVideoFilterGraph::Pull(AVFrame* frame) {
  if (!Graph) return AVERROR(EINVAL);
  return ff::av_buffersink_get_frame(Sink, frame);
}

AVRational TVideoFilterGraph::OutputTimeBase() const {
  // Returns 0/1 before a sink exists.
  return Sink ? ff::av_buffersink_get_time_base(Sink) : AVRational{0, 1};
}

}  // namespace engine
