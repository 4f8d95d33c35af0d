// Filters the engine inserts between a buffer source or sink and the user's
// filters: each new filter is linked after the current last one and takes
// its place.
#include "filter/filter_internal.h"

namespace engine::filter_internal {

// *last and *pad change only when both creation and linking succeed; a name with no known filter
// returns AVERROR_FILTER_NOT_FOUND.
int LinkNewFilter(AVFilterGraph* graph, AVFilterContext** last, int* pad, const char* filterName,
                  const std::string& instanceName, const std::string& args) {
  const AVFilter* filter = ff::avfilter_get_by_name(filterName);
  if (filter == nullptr) return AVERROR_FILTER_NOT_FOUND;
  AVFilterContext* ctx = nullptr;
  int result = ff::avfilter_graph_create_filter(&ctx, filter, instanceName.c_str(), args.c_str(), nullptr, graph);
  if (result < 0) return result;
  result = ff::avfilter_link(*last, *pad, ctx, 0);
  if (result < 0) return result;
  *last = ctx;
  *pad = 0;
  return 0;
}

int InsertFilter(AVFilterGraph* graph, AVFilterContext** last, int* pad, const char* filterName,
                 const std::string& args) {
  return LinkNewFilter(graph, last, pad, filterName, filterName, args);
}

int InsertTrim(AVFilterGraph* graph, AVFilterContext** last, int* pad, const std::string& name, int64_t duration,
               int64_t start) {
  // Both limits unset: no filter is added and *last stays as it was.
  if (duration == MaxInt64 && start == NoTime) return 0;

  // The trim kind follows the media type of the pad being extended.
  const AVMediaType type = ff::avfilter_pad_get_type((*last)->output_pads, *pad);
  const char* filterName = type == AVMEDIA_TYPE_VIDEO ? "trim" : "atrim";
  const AVFilter* trim = ff::avfilter_get_by_name(filterName);
  if (trim == nullptr) {
    ff::av_log(nullptr, AV_LOG_ERROR, "%s filter not present, cannot limit recording time.\n", filterName);
    return AVERROR_FILTER_NOT_FOUND;
  }
  // Allocated and initialised in two steps so the limits can be set as integer options before
  // initialisation.
  AVFilterContext* ctx = ff::avfilter_graph_alloc_filter(graph, trim, name.c_str());
  if (ctx == nullptr) return AVERROR(ENOMEM);

  int result = 0;
  // Only the limits that apply are set; duration 5,000,000 with start NoTime sets only durationi.
  if (duration != MaxInt64) result = ff::av_opt_set_int(ctx, "durationi", duration, AV_OPT_SEARCH_CHILDREN);
  if (result >= 0 && start != NoTime) result = ff::av_opt_set_int(ctx, "starti", start, AV_OPT_SEARCH_CHILDREN);
  if (result < 0) {
    ff::av_log(ctx, AV_LOG_ERROR, "Error configuring the %s filter\n", filterName);
    return result;
  }
  result = ff::avfilter_init_str(ctx, nullptr);
  if (result < 0) return result;
  result = ff::avfilter_link(*last, *pad, ctx, 0);
  if (result < 0) return result;
  *last = ctx;
  *pad = 0;
  return 0;
}

}  // namespace engine::filter_internal
