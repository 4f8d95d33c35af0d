#include "batch/parallel_plan.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <thread>

#include "core/encoder_threads.h"

namespace vc {

namespace {

// Frame-threaded encoders may run two at a time; more only fight over the
// same cores and multiply their picture queues.
constexpr int MostScalingJobs = 2;

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t LibraryShare = 48 * MiB;  // codecs, muxer buffers, filter graph
constexpr int DecoderPictures = 16;         // frame threads' and reference pictures

// Pictures an encoder keeps: look-ahead, reference and threads' frames.
int EncoderPictures(const QString& codec) {
  if (codec == QLatin1String("libsvtav1")) return 400;
  if (codec == QLatin1String("libx265") || codec == QLatin1String("libaom-av1")) return 120;
  if (codec == QLatin1String("libx264") || codec.startsWith(QLatin1String("libvpx"))) return 64;
  return 8;
}

}  // namespace

TMachine TMachine::Current() {
  TMachine machine;
  machine.Cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (meminfo.open(QIODevice::ReadOnly)) machine.AvailableBytes = MemAvailableOf(meminfo.readAll());
  return machine;
}

int64_t EstimatedTaskMemory(const TResolvedOutput& output) {
  if (output.AudioOnly) return LibraryShare / 2;
  // The source's size bounds what is decoded; an unknown one counts as 1080p.
  const int64_t width = output.SourceSize.width() > 0 ? output.SourceSize.width() : 1920;
  const int64_t height = output.SourceSize.height() > 0 ? output.SourceSize.height() : 1080;
  const int64_t picture = width * height * 3 / 2;  // 4:2:0, 8 bits
  return LibraryShare + picture * (DecoderPictures + EncoderPictures(output.VCodec));
}

int64_t MemAvailableOf(const QByteArray& meminfo) {
  static const QRegularExpression line(QStringLiteral("^MemAvailable:\\s*(\\d+)\\s*kB"),
                                       QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromLatin1(meminfo));
  return match.hasMatch() ? match.captured(1).toLongLong() * 1024 : 0;
}

TParallelPlan PlanParallel(const std::vector<TResolvedOutput>& outputs, int requested, const TMachine& machine) {
  TParallelPlan plan;
  const int count = static_cast<int>(outputs.size());
  if (count <= 1) return plan;
  const int cores = std::max(machine.Cores, 1);
  const bool scaling = std::any_of(outputs.begin(), outputs.end(), [](const TResolvedOutput& output) {
    return !output.AudioOnly && EncoderScalesOverThreads(output.VCodec);
  });
  if (requested >= 1) {
    plan.Jobs = std::min(requested, count);
  } else {
    plan.Jobs = std::min(scaling ? std::min(MostScalingJobs, cores) : cores, count);
    if (machine.AvailableBytes > 0) {
      // The engine keeps Jobs running while any wait: the largest ones may
      // meet, so they are what must fit.
      std::vector<int64_t> sizes;
      for (const TResolvedOutput& output : outputs) sizes.push_back(EstimatedTaskMemory(output));
      std::sort(sizes.begin(), sizes.end(), std::greater<>());
      const int64_t budget = machine.AvailableBytes / 2;
      while (plan.Jobs > 1) {
        int64_t sum = 0;
        for (int i = 0; i < plan.Jobs; ++i) sum += sizes[static_cast<size_t>(i)];
        if (sum <= budget) break;
        --plan.Jobs;
      }
    }
  }
  // Side by side, each scaling encoder gets its share instead of every core.
  if (plan.Jobs > 1 && scaling) plan.ThreadsPerTask = std::max(1, cores / plan.Jobs);
  return plan;
}

int ParseParallelText(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) return AutoParallel;
  bool ok = false;
  const int count = trimmed.toInt(&ok);
  return ok && count >= 1 ? count : -1;
}

}  // namespace vc
