#pragma once
// A task's filter graphs: the records that tie a graph's buffer sources to
// the input streams that feed them and its buffer sinks to the output
// streams they feed. A graph is bound while files are opened and built
// (configured) during the run.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "loader/ff_api.h"
#include "util/media_ptr.h"

namespace engine {

struct TFilterGraph;
struct TInputStream;
struct TOutputStream;

struct TInputFilter {
  AVFilterContext* Filter = nullptr;  // the buffer source once configured
  TInputStream* Ist = nullptr;
  TFilterGraph* Graph = nullptr;
  std::string Name;
  AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
  // Frames that arrived before every input of the graph knew its format.
  std::deque<TFramePtr> FrameQueue;

  // The parameters the graph was (or will be) built for; -1 = not known yet.
  int Format = -1;
  int Width = 0;
  int Height = 0;
  AVRational SampleAspectRatio{0, 1};
  int SampleRate = 0;
  AVChannelLayout ChannelLayout{};
  AVBufferRef* HwFramesCtx = nullptr;
  bool Eof = false;

  TInputFilter() = default;
  TInputFilter(const TInputFilter&) = delete;
  TInputFilter& operator=(const TInputFilter&) = delete;
  ~TInputFilter();
};

struct TOutputFilter {
  AVFilterContext* Filter = nullptr;  // the buffer sink once configured
  TOutputStream* Ost = nullptr;
  TFilterGraph* Graph = nullptr;
  std::string Name;
  // While a complex graph's output is not bound to a stream: its label
  // (empty for an unlabelled output). Empty optional once bound.
  std::optional<std::string> OutTmp;
  AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;

  // What the encoder wants; 0 / -1 = anything.
  int Width = 0;
  int Height = 0;
  AVRational FrameRate{0, 0};
  int Format = -1;
  int SampleRate = 0;
  AVChannelLayout ChannelLayout{};
  std::vector<int> Formats;
  std::vector<int> SampleRates;
  std::vector<AVChannelLayout> ChannelLayouts;

  TOutputFilter() = default;
  TOutputFilter(const TOutputFilter&) = delete;
  TOutputFilter& operator=(const TOutputFilter&) = delete;
  ~TOutputFilter();
};

struct TFilterGraph {
  int Index = 0;
  AVFilterGraph* Graph = nullptr;  // none until configured
  bool Reconfiguration = false;
  // The -filter_complex text; none for a simple graph (one input stream to
  // one output stream, described by the output stream's filter text).
  std::optional<std::string> GraphDesc;
  // A complex graph's inputs and outputs have been bound to streams.
  bool Bound = false;
  std::vector<std::unique_ptr<TInputFilter>> Inputs;
  std::vector<std::unique_ptr<TOutputFilter>> Outputs;

  TFilterGraph() = default;
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;
  ~TFilterGraph();

  bool IsSimple() const { return !GraphDesc.has_value(); }
};

}  // namespace engine
