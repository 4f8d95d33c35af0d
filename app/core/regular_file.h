#pragma once
#include <QString>

namespace vc {

// What a name is on disk (links followed), found without opening it. FIFOs,
// devices, sockets and folders are refused before anything opens them:
// opening a FIFO blocks until a writer comes, and a device may never end.
enum class TFileType { Missing, Regular, NotRegular };

TFileType FileTypeOf(const QString& fileName);
inline bool IsRegularFile(const QString& fileName) {
  return FileTypeOf(fileName) == TFileType::Regular;
}

}  // namespace vc
