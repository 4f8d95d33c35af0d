#pragma once
// What a front end does to a running batch: the progress window's Pause,
// Resume and Cancel. TBatchRunner is what answers them; a test may stand in.

namespace vc {

class IBatchRunControl {
 public:
  virtual ~IBatchRunControl() = default;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // Asks every job to stop and returns at once.
  virtual void Stop() = 0;
};

}  // namespace vc
