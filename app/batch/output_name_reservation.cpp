#include "batch/output_name_reservation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/output_naming.h"

namespace vc {

QString ReserveOutputName(const QString& folder, const QString& sourceFile, const QString& suffix, QString* error) {
  return NumberedOutputName(folder, sourceFile, suffix, TNameClaim::Reserve, {}, error);
}

QString ReserveStandIn(const QString& target, QString* error) {
  const QFileInfo info(target);
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  // Tries .BASE.replacing.EXT, then .BASE.replacing2.EXT and so on up to 999; for example,
  // a/clip.mp4 first gives a/.clip.replacing.mp4.
  for (int n = 1; n < 1000; ++n) {
    const QString name = info.dir().filePath(QLatin1Char('.') + info.completeBaseName() + QStringLiteral(".replacing") +
                                             (n == 1 ? QString() : QString::number(n)) + suffix);
    QFile file(name);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
    // A create that failed while the name still does not exist is no clash but a folder that takes
    // no file, so the search stops at once.
    if (!QFileInfo::exists(name)) {
      if (error) *error = QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(name), file.errorString());
      return QString();
    }
  }
  if (error) *error = QStringLiteral("No free stand-in name for %1").arg(QDir::toNativeSeparators(target));
  return QString();
}

bool ReplaceWithStandIn(const QString& standIn, const QString& target, QString* error) {
  // rename() replaces target in one step on the same file system.
  if (std::rename(QFile::encodeName(standIn).constData(), QFile::encodeName(target).constData()) == 0) return true;
  if (error)
    *error = QStringLiteral("Cannot replace %1: %2").arg(QDir::toNativeSeparators(target),
                                                          QString::fromLocal8Bit(std::strerror(errno)));
  return false;
}

QString ClaimOutputName(const QString& name, bool overwrite, QString* error) {
  const QString shown = QDir::toNativeSeparators(name);
  QFile file(name);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
  const QFileInfo info(name);
  // isSymLink also catches a dangling link, which exists() reports as absent.
  if (info.exists() || info.isSymLink()) {
    // A folder, a link or any other non-file is never truncated, even with overwrite.
    if (!overwrite || !info.isFile()) {
      if (error) *error = QStringLiteral("%1 already exists; it is not overwritten").arg(shown);
      return QString();
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return name;
  }
  if (error) *error = QStringLiteral("Cannot create %1: %2").arg(shown, file.errorString());
  return QString();
}

}  // namespace vc
