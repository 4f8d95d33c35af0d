#pragma once
// Which video encoders spread their work over threads (frame or tile
// threads): side by side, they are the ones that need a share of the cores;
// and the threads an encoder is given.
#include <QString>

namespace vc {

// x264, x265, SVT-AV1, AOM AV1, VP8/VP9.
bool EncoderScalesOverThreads(const QString& videoCodec);

// processors, or the system's logical processors when below 1.
int ProcessorCount(int processors);
// The threads one task's video encoder may use: its share (perTask > 0)
// when tasks run side by side, else every processor.
int EncoderThreadCount(int processors, int perTask);

}  // namespace vc
