/*
 * Builds the language menu from an index file in a language folder. Each listed name with a
 * matching .isl file gets a checkable item in one exclusive group, and its flag comes from a .bmp
 * with magenta made transparent. The flags are returned, and each item's tag indexes into that
 * list.
 */
#include "i18n/language_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QTextStream>

namespace vc {

QPixmap LoadFlag(const QString& bitmapFile) {
  QImage picture(bitmapFile);
  // A missing or undersized picture gives a white blank of the same 18x13 size, so every icon
  // lines up.
  if (picture.isNull() || picture.width() < FlagWidth || picture.height() < FlagHeight) {
    QImage blank(FlagWidth, FlagHeight, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return QPixmap::fromImage(blank);
  }
  // Only the first picture is taken: a wider strip would otherwise shift the
  // flags of every language after it.
  QImage flag = picture.copy(0, 0, FlagWidth, FlagHeight).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < flag.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(flag.scanLine(y));
    for (int x = 0; x < flag.width(); ++x)
      if ((line[x] & 0xFFFFFFu) == 0xFF00FFu) line[x] = qRgba(0, 0, 0, 0);
  }
  return QPixmap::fromImage(flag);
}

QList<QPixmap> BuildLanguageMenu(QMenu& menu, const QString& folder,
                                 const std::function<void(QAction*)>& onClick) {
  QList<QPixmap> flags;
  QFile index(folder + QStringLiteral("Lug.idx"));
  // An unreadable index leaves the menu empty and returns no flags.
  if (!index.open(QIODevice::ReadOnly | QIODevice::Text)) return flags;
  // Parented to the menu, the group lives as long as it does. Being exclusive, checking one item
  // unchecks the others.
  auto* group = new QActionGroup(&menu);
  group->setExclusive(true);
  QTextStream lines(&index);
  lines.setEncoding(QStringConverter::Utf8);
  while (!lines.atEnd()) {
    const QString name = lines.readLine().trimmed();
    if (name.isEmpty() || !QFileInfo(folder + name + QStringLiteral(".isl")).isFile()) continue;
    // The tag counts only offered languages: with lines A, B (no .isl) and C, C gets tag 1 and
    // flags[1].
    const int tag = static_cast<int>(flags.size());
    flags.append(LoadFlag(folder + name + QStringLiteral(".bmp")));
    QAction* item = menu.addAction(QIcon(flags.last()), name);
    item->setObjectName(QStringLiteral("PM_") + name);
    item->setProperty("tag", tag);
    item->setCheckable(true);
    item->setActionGroup(group);
    // onClick is checked at each click, so an empty function leaves the items without effect.
    QObject::connect(item, &QAction::triggered, &menu, [item, onClick] {
      if (onClick) onClick(item);
    });
  }
  return flags;
}

}  // namespace vc
