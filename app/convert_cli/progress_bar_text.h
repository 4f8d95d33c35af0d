#pragma once
// The progress display of video-convert: one bar for the task and one for
// the batch, with speed and time left, in one line.
#include <QString>
#include <cstdint>
#include <optional>

namespace vc {

// "[########------------]" for percent (clamped to 0..100) in width cells.
QString ProgressBar(int percent, int width);

struct TProgressLineValues {
  int TaskNumber = 1, TaskCount = 1;  // 1-based
  QString Name;                       // output file name
  int TaskPercent = 0;
  int Fps = -1;                       // -1: not known yet
  int BatchPercent = 0;
  std::optional<int64_t> TimeLeftUs;  // none: not known yet
};

// "[1/3] clip_new001.mp4 [#####-----]  50%  120 fps | batch [##--------]  16%  0:42 left"
QString ProgressLineText(const TProgressLineValues& values);

}  // namespace vc
