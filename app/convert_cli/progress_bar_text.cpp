#include "progress_bar_text.h"

#include <algorithm>

#include "core/batch_time_estimate.h"

namespace vc {

QString ProgressBar(int percent, int width) {
  const int filled = std::clamp(percent, 0, 100) * width / 100;
  return QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-')) +
         QLatin1Char(']');
}

QString ProgressLineText(const TProgressLineValues& v) {
  QString name = v.Name;
  // Long names are cut in the middle so the line fits a usual terminal.
  if (name.size() > 28) name = name.left(13) + QStringLiteral("...") + name.right(12);
  QString line = QStringLiteral("[%1/%2] %3 %4 %5%").arg(v.TaskNumber).arg(v.TaskCount).arg(name).arg(
      ProgressBar(v.TaskPercent, 20)).arg(std::clamp(v.TaskPercent, 0, 100), 3);
  line += v.Fps >= 0 ? QStringLiteral(" %1 fps").arg(v.Fps, 4) : QStringLiteral("    - fps");
  line += QStringLiteral(" | batch %1 %2%").arg(ProgressBar(v.BatchPercent, 10)).arg(std::clamp(v.BatchPercent, 0, 100), 3);
  line += v.TimeLeftUs ? QStringLiteral(" %1 left").arg(FormatTimeLeft(*v.TimeLeftUs)) : QStringLiteral(" --:-- left");
  return line;
}

}  // namespace vc
