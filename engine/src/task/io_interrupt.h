#pragma once
// The checks the libraries poll during blocking I/O: a stop request and the
// read/write time-outs of the task cut a stalled open, read or write.
#include "loader/ff_api.h"

namespace engine {

class TCustomFFmpegOpt;

AVIOInterruptCB InputInterruptCallback(TCustomFFmpegOpt* task);
AVIOInterruptCB OutputInterruptCallback(TCustomFFmpegOpt* task);

}  // namespace engine
