#include "core/output_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/file_name_length.h"
#include "core/message_texts.h"

namespace vc {

namespace {

QString InFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

bool Exists(const QString& name) {
  const QFileInfo info(name);
  return info.exists() || info.isSymLink();  // a dangling link still holds the name
}

}  // namespace

QString NumberedOutputName(const QString& folder, const QString& sourceFile, const QString& ext, TNameClaim claim,
                           const std::function<bool(const QString&)>& taken, QString* error) {
  const QString sourceBase = QFileInfo(sourceFile).completeBaseName();
  const QString dotExt = ext.isEmpty() || ext.startsWith(QLatin1Char('.')) ? ext : QLatin1Char('.') + ext;
  for (int n = 1; n < 1'000'000; ++n) {
    const QString tail = QStringLiteral("_new%1").arg(n, 3, 10, QLatin1Char('0')) + dotExt;
    const QString candidate = InFolder(folder, FittedBaseName(sourceBase, tail) + tail);
    if (claim == TNameClaim::Ask) {
      if (!Exists(candidate) && !(taken && taken(candidate))) return candidate;
      continue;
    }
    QFile file(candidate);
    // NewOnly is an exclusive create: the check and the creation are one step.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
    if (Exists(candidate)) continue;
    // The window shows these in its language; video-convert prints them too.
    if (error) *error = Messages().MS_CannotCreate.arg(QDir::toNativeSeparators(candidate), file.errorString());
    return QString();
  }
  if (error) *error = Messages().MS_NoFreeName.arg(QDir::toNativeSeparators(InFolder(folder, sourceBase)));
  return QString();
}

}  // namespace vc
