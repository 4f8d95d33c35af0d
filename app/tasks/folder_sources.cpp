#include "tasks/folder_sources.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "tasks/task_file_kinds.h"

namespace vc {

int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      // Numbers by value: leading zeros off, then the longer one is larger.
      while (i < a.size() && a[i] == QLatin1Char('0')) ++i;
      while (j < b.size() && b[j] == QLatin1Char('0')) ++j;
      qsizetype endA = i, endB = j;
      while (endA < a.size() && a[endA].isDigit()) ++endA;
      while (endB < b.size() && b[endB].isDigit()) ++endB;
      if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
      const int digits = QStringView(a).mid(i, endA - i).compare(QStringView(b).mid(j, endB - j));
      if (digits != 0) return digits;
      i = endA;
      j = endB;
      continue;
    }
    const QChar x = a[i].toCaseFolded(), y = b[j].toCaseFolded();
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  return (a.size() - i > 0) - (b.size() - j > 0);
}

QStringList SourceFilesInFolder(const QString& folder, bool withAudio) {
  // Files only: no sub-folders, and no pipes or devices (QDir lists them
  // only with QDir::System).
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::Files | QDir::Readable | QDir::NoDotAndDotDot, QDir::NoSort);
  QStringList names;
  for (const QFileInfo& entry : entries) {
    const TTaskImage kind = TaskImageForFile(entry.fileName());
    if (kind == tiVideo || (withAudio && kind == tiAudio)) names << entry.fileName();
  }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int order = NaturalCompare(a, b);
    return order != 0 ? order < 0 : a < b;  // equal but for case or zeros: a fixed order
  });
  const QDir dir(folder);
  QStringList paths;
  for (const QString& name : names) paths << dir.filePath(name);
  return paths;
}

}  // namespace vc
