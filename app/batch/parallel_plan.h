#pragma once
// How many jobs of a batch run side by side, and how many threads each
// video encoder may take then. Auto looks at the machine (cores, free
// memory) and at the encoders: ones that spread over threads run one or two
// at a time with the cores shared out, single-threaded ones up to one per
// core; Auto never runs more at once than half the free memory can hold.
#include <QString>
#include <cstdint>
#include <vector>

#include "core/output_plan.h"

namespace vc {

// The "Parallel conversions" choice and --jobs: 0 is Auto, n >= 1 that many.
inline constexpr int AutoParallel = 0;

struct TMachine {
  int Cores = 1;
  int64_t AvailableBytes = 0;  // 0 or less: unknown (no bound from memory)
  // This machine now: std::thread::hardware_concurrency and MemAvailable.
  static TMachine Current();
};

struct TParallelPlan {
  int Jobs = 1;
  // > 0: the -threads each scaling video encoder gets; 0: its own choice.
  int ThreadsPerTask = 0;
};

// outputs: the waiting jobs' resolved outputs. requested: AutoParallel or a
// count (more than the tasks is cut to them).
TParallelPlan PlanParallel(const std::vector<TResolvedOutput>& outputs, int requested, const TMachine& machine);

// A rough upper figure for what one conversion holds in memory: the
// pictures the decoder and the output's encoder keep queued, plus the
// libraries' own share.
int64_t EstimatedTaskMemory(const TResolvedOutput& output);
// "MemAvailable:  23534844 kB" of a /proc/meminfo text, in bytes; 0 if absent.
int64_t MemAvailableOf(const QByteArray& meminfo);

// "auto" or a count of at least 1; -1 for anything else.
int ParseParallelText(const QString& text);

}  // namespace vc
