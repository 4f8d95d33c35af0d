#pragma once
// The line that shows how far a conversion got.
#include <string>

#include "engine/encoder_records.h"

// "frame=  250 fps=120 q=4.0 size=    1024kB time=00:00:10.00 bitrate= 838.9kbits/s 50%"
std::string ProgressLine(const engine::TProgressInfo& info);
