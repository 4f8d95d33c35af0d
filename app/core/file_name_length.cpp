#include "core/file_name_length.h"

#include <QFile>
#include <algorithm>

namespace vc {

QString FittedBaseName(const QString& base, const QString& tail) {
  return FittedText(base, MaxFileNameBytes - PartialNameRoom - QFile::encodeName(tail).size());
}

qsizetype FileNameExcess(const QString& fileName) {
  return std::max<qsizetype>(0, QFile::encodeName(fileName).size() + PartialNameRoom - MaxFileNameBytes);
}

QString FittedText(const QString& text, qsizetype maxBytes) {
  QString fitted = text;
  while (!fitted.isEmpty() && QFile::encodeName(fitted).size() > maxBytes) {
    fitted.chop(1);
    // A character outside the basic plane is two UTF-16 units: both go.
    if (!fitted.isEmpty() && fitted.back().isHighSurrogate()) fitted.chop(1);
  }
  return fitted;
}

}  // namespace vc
