#pragma once

namespace vc {

// The task list's columns.
enum TTaskColumn : int { ColFile = 0, ColFormat, ColTotalTime, ColClipTime, ColProgress };

}  // namespace vc
