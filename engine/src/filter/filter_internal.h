#pragma once
// Pieces of filter graph building shared by the filter sources: configuring
// one buffer source or sink with the filters inserted around it, and the
// subtitle canvas a video source is built on.
#include <cstdint>
#include <string>

#include "pipeline/custom_ffmpeg.h"

namespace engine::filter_internal {

// The graph's buffer source for one input pad, with the filters inserted
// after it (rotation, deinterlacing, volume, trimming...), linked to the pad.
int ConfigureInputFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in);
int ConfigureInputVideoFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in);
int ConfigureInputAudioFilter(TCustomFFmpeg& task, TFilterGraph* fg, TInputFilter* ifilter, AVFilterInOut* in);

// The graph's buffer sink for one output pad, with the filters inserted
// before it (scaling, format choice, padding, trimming...).
int ConfigureOutputFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out);
int ConfigureOutputVideoFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out);
int ConfigureOutputAudioFilter(TCustomFFmpeg& task, TFilterGraph* fg, TOutputFilter* ofilter, AVFilterInOut* out);

// Creates filterName (instance instanceName) with args in graph and links
// it after *last's output pad *pad; on success it becomes *last (pad 0).
int LinkNewFilter(AVFilterGraph* graph, AVFilterContext** last, int* pad, const char* filterName,
                  const std::string& instanceName, const std::string& args);
// LinkNewFilter with the filter's own name as instance name.
int InsertFilter(AVFilterGraph* graph, AVFilterContext** last, int* pad, const char* filterName,
                 const std::string& args);
// A "trim" (video) or "atrim" (audio) after *last limiting to duration µs
// (MaxInt64: unlimited) from start µs (NoTime: from the beginning); nothing
// when neither limit applies.
int InsertTrim(AVFilterGraph* graph, AVFilterContext** last, int* pad, const std::string& name, int64_t duration,
               int64_t start);

// Frees the library graph; the sources and sinks that lived in it are gone.
void FreeLibraryGraph(TFilterGraph* fg);

// Sub2video: sets up the canvas of a subtitle stream feeding ifilter (its
// size, format and frame) before the source is created.
int Sub2VideoPrepare(TCustomFFmpeg& task, TInputStream* ist, TInputFilter* ifilter);

}  // namespace engine::filter_internal
