#include "progress_bar_text.h"

#include <QStringList>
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

namespace {

QString BatchTail(const TProgressLineValues& v) {
  QString tail = QStringLiteral(" | batch %1%").arg(std::clamp(v.BatchPercent, 0, 100), 3);
  tail += v.TimeLeftUs ? QStringLiteral(" | %1 left").arg(FormatTimeLeft(*v.TimeLeftUs)) : QStringLiteral(" | --:-- left");
  return tail;
}

// Only absurd figures (hours of thousands of days) make it longer: cut the end.
QString Fitted(QString line) {
  if (line.size() > ProgressLineWidth) line.truncate(ProgressLineWidth);
  return line;
}

QString SideBySideLine(const TProgressLineValues& v, const std::vector<TOtherRunningTask>& others) {
  std::vector<TOtherRunningTask> tasks = others;
  tasks.push_back({v.TaskNumber, v.Name, v.TaskPercent});
  std::sort(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) { return a.TaskNumber < b.TaskNumber; });
  QStringList numbers;
  for (const auto& task : tasks) numbers << QString::number(task.TaskNumber);
  const QString head = QStringLiteral("[%1/%2]").arg(numbers.join(QLatin1Char(','))).arg(v.TaskCount);
  const QString tail = BatchTail(v);
  const int count = int(tasks.size());
  const int room = ProgressLineWidth - int(head.size() + tail.size());
  // Each task " NAME 100%" with the names sharing what is left; too many for
  // names: " 100%" each; too many for that: how many run.
  const int nameWidth = (room - count * 6) / count;
  QString middle;
  for (const auto& task : tasks) {
    if (nameWidth >= ShortestName) middle += QLatin1Char(' ') + FittedName(task.Name, nameWidth);
    middle += QStringLiteral(" %1%").arg(std::clamp(task.Percent, 0, 100), 3);
  }
  if (middle.size() > room) middle = QStringLiteral(" %1 running").arg(count);
  return Fitted(head + middle + tail);
}

}  // namespace

QString ProgressLineText(const TProgressLineValues& v, const std::vector<TOtherRunningTask>& others) {
  if (!others.empty()) return SideBySideLine(v, others);
  const QString head = QStringLiteral("[%1/%2] ").arg(v.TaskNumber).arg(v.TaskCount);
  QString tail = QStringLiteral(" %1 %2%").arg(ProgressBar(v.TaskPercent, TaskBarCells)).arg(
      std::clamp(v.TaskPercent, 0, 100), 3);
  tail += v.Fps >= 0 ? QStringLiteral(" %1 fps").arg(v.Fps, 4) : QStringLiteral("    - fps");
  tail += BatchTail(v);
  const int room = std::max(ProgressLineWidth - int(head.size() + tail.size()), ShortestName);
  return Fitted(head + FittedName(v.Name, room) + tail);
}

}  // namespace vc
