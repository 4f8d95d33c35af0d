#include "core/encoder_threads.h"

#include <QStringList>

namespace vc {

bool EncoderScalesOverThreads(const QString& videoCodec) {
  static const QStringList scaling = {QStringLiteral("libx264"),   QStringLiteral("libx265"),
                                      QStringLiteral("libsvtav1"), QStringLiteral("libaom-av1"),
                                      QStringLiteral("libvpx"),    QStringLiteral("libvpx-vp9")};
  return scaling.contains(videoCodec);
}

}  // namespace vc
