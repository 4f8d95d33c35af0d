#pragma once
// Which video encoders spread their work over threads (frame or tile
// threads): side by side, they are the ones that need a share of the cores.
#include <QString>

namespace vc {

// x264, x265, SVT-AV1, AOM AV1, VP8/VP9.
bool EncoderScalesOverThreads(const QString& videoCodec);

}  // namespace vc
