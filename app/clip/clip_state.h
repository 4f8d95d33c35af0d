#pragma once
// The clip of the task the window shows: its times and its marks on the
// track bar. Stored into and loaded from the task record.
#include <cstdint>

#include "core/task_record.h"

namespace vc {

struct TClipState {
  int64_t ClipStart = UnsetTime;  // µs
  int64_t ClipSeek = 0;           // µs, key frame at or before ClipStart
  int64_t ClipEnd = NoTime;       // µs
  int SelStartPos = 0;            // track bar positions of start and end
  int SelEndPos = 0;

  // A freshly opened source has no clip.
  void Reset() { *this = TClipState(); }
  bool StartSet() const { return ClipStart != UnsetTime; }
  bool EndSet() const { return ClipEnd != NoTime; }
};

}  // namespace vc
