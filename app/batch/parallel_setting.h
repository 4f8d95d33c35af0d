#pragma once
// The remembered "Parallel conversions" choice, in the program's options
// file: [Batch] Parallel=auto or a count.
#include <QString>

namespace vc {

// AutoParallel when the file has no valid choice.
int ReadParallelSetting(const QString& optionsFile);
bool WriteParallelSetting(const QString& optionsFile, int parallel);
// "auto" or the count.
QString ParallelText(int parallel);

}  // namespace vc
