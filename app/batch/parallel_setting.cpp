/*
 * Reads and writes the parallel-conversions choice as text in an INI file: Auto is stored as
 * "auto", a count as its digits.
 */
#include "batch/parallel_setting.h"

#include "batch/parallel_plan.h"
#include "core/ini_file.h"

namespace vc {

namespace {

const QString Section = QStringLiteral("Batch");
const QString Key = QStringLiteral("Parallel");

}  // namespace

QString ParallelText(int parallel) {
  return parallel >= 1 ? QString::number(parallel) : QStringLiteral("auto");
}

int ReadParallelSetting(const QString& optionsFile) {
  const int parallel = ParseParallelText(TIniFile(optionsFile).ReadString(Section, Key, QStringLiteral("auto")));
  // A value that does not parse, for example "0" or "many", falls back to Auto.
  return parallel < 0 ? AutoParallel : parallel;
}

bool WriteParallelSetting(const QString& optionsFile, int parallel) {
  return TIniFile(optionsFile).WriteString(Section, Key, ParallelText(parallel));
}

}  // namespace vc
