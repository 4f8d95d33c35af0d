#pragma once
// The picture the preview shows, as parts that act on it (the clip marks)
// read it: its time, whether it is a key frame, and the source's length.
#include <QtGlobal>

namespace vc {

struct TShownPicture {
  qint64 PTS = 0;             // µs
  qint64 SourceDuration = 0;  // µs; 0 when unknown or nothing is open
  bool KeyFrame = false;
};

}  // namespace vc
