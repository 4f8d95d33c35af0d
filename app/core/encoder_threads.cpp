/*
 * Decides how many threads a task's video encoder gets: its per-task share when one is given, else
 * the processor count. That count falls back to Qt's count of logical processors when the figure
 * given is below 1.
 */
#include "core/encoder_threads.h"

#include <QStringList>
#include <QThread>

namespace vc {

bool EncoderScalesOverThreads(const QString& videoCodec) {
  static const QStringList scaling = {QStringLiteral("libx264"),   QStringLiteral("libx265"),
                                      QStringLiteral("libsvtav1"), QStringLiteral("libaom-av1"),
                                      QStringLiteral("libvpx"),    QStringLiteral("libvpx-vp9")};
  return scaling.contains(videoCodec);
}

int ProcessorCount(int processors) { return processors >= 1 ? processors : QThread::idealThreadCount(); }

int EncoderThreadCount(int processors, int perTask) { return perTask > 0 ? perTask : ProcessorCount(processors); }

}  // namespace vc
