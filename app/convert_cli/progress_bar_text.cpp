#include "progress_bar_text.h"

#include <algorithm>

#include "core/batch_time_estimate.h"

namespace vc {

namespace {

constexpr int TaskBarCells = 12;
constexpr int ShortestName = 5;

// The name in at most width characters, cut in the middle ("clip_...01.mp4")
// so that both its start and its extension stay.
QString FittedName(const QString& name, int width) {
  if (name.size() <= width) return name;
  const QString dots = QStringLiteral("...");
  const int kept = std::max(width - int(dots.size()), 2);
  const int tail = kept / 2;
  return name.left(kept - tail) + dots + name.right(tail);
}

}  // namespace

QString ProgressBar(int percent, int width) {
  const int filled = std::clamp(percent, 0, 100) * width / 100;
  return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-')) +
         QLatin1Char(']');
}

QString ProgressLineText(const TProgressLineValues& v) {
  const QString head = QStringLiteral("[%1/%2] ").arg(v.TaskNumber).arg(v.TaskCount);
  QString tail = QStringLiteral(" %1 %2%").arg(ProgressBar(v.TaskPercent, TaskBarCells)).arg(
      std::clamp(v.TaskPercent, 0, 100), 3);
  tail += v.Fps >= 0 ? QStringLiteral(" %1 fps").arg(v.Fps, 4) : QStringLiteral("    - fps");
  tail += QStringLiteral(" | batch %1%").arg(std::clamp(v.BatchPercent, 0, 100), 3);
  tail += v.TimeLeftUs ? QStringLiteral(" | %1 left").arg(FormatTimeLeft(*v.TimeLeftUs)) : QStringLiteral(" | --:-- left");
  const int room = std::max(ProgressLineWidth - int(head.size() + tail.size()), ShortestName);
  QString line = head + FittedName(v.Name, room) + tail;
  // Only absurd figures (hours of thousands of days) get here: cut the end.
  if (line.size() > ProgressLineWidth) line.truncate(ProgressLineWidth);
  return line;
}

}  // namespace vc
