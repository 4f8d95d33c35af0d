#pragma once
// What the window shows of a task's sound and subtitle tracks, the tracks
// panel: its choices in, the person's choices out. The panel's own signals
// carry the person's edits; the window wires them.
#include "core/task_record.h"

namespace vc {

class ITrackView {
 public:
  virtual ~ITrackView() = default;

  // Shows a task's tracks and choices; fires no edit.
  virtual void WriteSettings(const TCusOutputOptions& record) = 0;
  // The track choices shown, into settings (nothing else of them changes).
  virtual void ReadSettings(TTaskSettings& settings) const = 0;
  // No task shown.
  virtual void Clear() = 0;
};

}  // namespace vc
