#pragma once
// The progress display of video-convert: one bar for the task and the batch's
// percentage, with speed and time left, in one line that fits a terminal of
// 80 columns (it is rewritten in place, so it must never wrap).
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vc {

// The longest line ProgressLineText writes: one less than a standard
// terminal's width, so the cursor never moves to a new row.
inline constexpr int ProgressLineWidth = 79;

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

// A task running beside the one a progress line is about (--jobs).
struct TOtherRunningTask {
  int TaskNumber = 1;
  QString Name;
  int Percent = 0;
};

// "[1/3] clip_new001.mp4 [#####-----]  50%  120 fps | batch  16% | 0:42 left";
// a long name is shortened in the middle so that the line stays within
// ProgressLineWidth characters. With tasks side by side, in task order:
// "[2,3/8] a_new001.mp4  40% b_new001.mp4  12% | batch  31% | 1:10 left".
// With others, the line names each running task with its percentage instead
// of one task's bar and speed.
QString ProgressLineText(const TProgressLineValues& values, const std::vector<TOtherRunningTask>& others = {});

}  // namespace vc
