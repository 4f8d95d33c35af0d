#pragma once
// The per-file option context of one input or output open: the parse
// context of the task's option set is prepared for the file and released
// again whatever happens.
#include "task/ffmpeg_opt.h"
#include "task/options_context.h"

namespace engine {

class TFileOptionContext {
public:
  explicit TFileOptionContext(TCustomFFmpegOpt& task) : FTask(task) {
    FTask.Opts.InitParseContext();
    FContext.Group = &FTask.Opts.CurrentGroup;
  }
  ~TFileOptionContext() { FTask.Opts.UninitParseContext(); }
  TFileOptionContext(const TFileOptionContext&) = delete;
  TFileOptionContext& operator=(const TFileOptionContext&) = delete;

  TOptionsContext* Get() { return &FContext; }

private:
  TCustomFFmpegOpt& FTask;
  TOptionsContext FContext;
};

}  // namespace engine
