#pragma once
// The checks the libraries poll during blocking I/O: a stop request and the
// read/write time-outs of the task cut a stalled open, read or write.
//
// A stop request cuts reading at once. Writing goes on after a stop (the
// trailer makes the output playable), so a stop cuts an output only once it
// has written nothing for OutputStopGraceMs: a stalled network output ends
// within a second of the stop instead of after WriteTimeout.
#include <cstdint>

#include "loader/ff_api.h"

namespace engine {

class TCustomFFmpegOpt;

constexpr int OutputStopGraceMs = 500;

// What the output check saw last after a stop: the bytes the task's outputs
// had written, since when that count has not moved, and whether it cut them
// for it. Touched only by the thread doing the task's output I/O.
struct TOutputStallWatch {
  int64_t Bytes = -1;
  int64_t Since = 0;
  bool Broken = false;
};

AVIOInterruptCB InputInterruptCallback(TCustomFFmpegOpt* task);
AVIOInterruptCB OutputInterruptCallback(TCustomFFmpegOpt* task);

}  // namespace engine
