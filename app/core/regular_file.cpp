#include "core/regular_file.h"

#include <sys/stat.h>

#include <QFile>

namespace vc {

TFileType FileTypeOf(const QString& fileName) {
  if (fileName.isEmpty()) return TFileType::Missing;
  struct stat status {};
  // stat() looks at the entry only; it never waits for a FIFO's writer.
  if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) return TFileType::Missing;
  return S_ISREG(status.st_mode) ? TFileType::Regular : TFileType::NotRegular;
}

}  // namespace vc
