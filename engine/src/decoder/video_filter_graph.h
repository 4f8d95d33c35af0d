#pragma once
// The decoder's optional filter chain: "buffer" (instance "in") -> the
// chain's text -> "buffersink" (instance "out"), the output held to the
// decoder's pixel format. Rebuilt when the text or the pictures' size or
// format change.
#include <string>

#include "loader/ff_api.h"

namespace engine {

struct TVideoFilterInput {
  int Width = 0;
  int Height = 0;
  int PixelFormat = -1;
  AVRational TimeBase{0, 1};
  AVRational SampleAspect{0, 1};
  AVRational FrameRate{0, 0};  // 0/0 when not known
};

class TVideoFilterGraph {
public:
  TVideoFilterGraph() = default;
  ~TVideoFilterGraph() { Free(); }
  TVideoFilterGraph(const TVideoFilterGraph&) = delete;
  TVideoFilterGraph& operator=(const TVideoFilterGraph&) = delete;

  bool Configured() const { return Graph != nullptr; }
  // Whether the graph was built for this text and these pictures.
  bool Matches(const std::string& filters, const TVideoFilterInput& input) const;
  // Builds the graph; false with error holding the text to log (and
  // configureFailed set when the chain itself was refused).
  bool Configure(const std::string& filters, const TVideoFilterInput& input, std::string& error,
                 bool& configureFailed);
  // Hands a picture to the chain (nullptr: no more pictures). < 0 on error.
  int Push(AVFrame* frame);
  // 0 with a picture, AVERROR(EAGAIN) when the chain needs more input,
  // AVERROR_EOF after the last one.
  int Pull(AVFrame* frame);
  bool Flushed() const { return FFlushed; }
  AVRational OutputTimeBase() const;
  void Free();

private:
  AVFilterGraph* Graph = nullptr;
  AVFilterContext* Source = nullptr;
  AVFilterContext* Sink = nullptr;
  std::string FFilters;
  TVideoFilterInput FInput;
  bool FFlushed = false;
};

}  // namespace engine
