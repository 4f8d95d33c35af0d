/*
 * Destructors of the filter records: each frees the channel layouts and buffer references it
 * holds, and a graph frees its configured library graph.
 */
#include "filter/filter_graph.h"

namespace engine {

TInputFilter::~TInputFilter() {
  ff::av_channel_layout_uninit(&ChannelLayout);
  ff::av_buffer_unref(&HwFramesCtx);
}

TOutputFilter::~TOutputFilter() {
  ff::av_channel_layout_uninit(&ChannelLayout);
  for (AVChannelLayout& layout : ChannelLayouts) ff::av_channel_layout_uninit(&layout);
}

TFilterGraph::~TFilterGraph() {
  if (Graph) ff::avfilter_graph_free(&Graph);
}

}  // namespace engine
