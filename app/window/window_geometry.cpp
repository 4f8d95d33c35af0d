/*
 * Keeps the main window's restored frame and maximised flag in the settings file, and fits a
 * wanted frame onto the screens. Read and Write share one text form, four comma-separated
 * integers, so a value written by Write reads back the same. Each call opens the settings file
 * anew, so the object holds only the file's path. ClampToScreens is static and touches no file.
 */
#include "window/window_geometry.h"

#include <QStringList>

#include "core/ini_file.h"

namespace vc {

namespace {

const QString Section = QStringLiteral("Window");
const QString GeometryKey = QStringLiteral("Geometry");
const QString MaximizedKey = QStringLiteral("Maximized");

// Disjoint rectangles give 0, so a window lying off every screen leaves best at 0 and falls back
// to the first screen.
int OverlapArea(const QRect& a, const QRect& b) {
  const QRect common = a.intersected(b);
  return common.isEmpty() ? 0 : common.width() * common.height();
}

}  // namespace

TWindowGeometry::TPlacement TWindowGeometry::Read() const {
  const TIniFile ini(FOptionsFile);
  TPlacement placement;
  const QStringList parts = ini.ReadString(Section, GeometryKey, QString()).split(QLatin1Char(','));
  if (parts.size() == 4) {
    int numbers[4] = {};
    bool good = true;
    // The loop stops at the first field that does not parse. For example, "10,20,abc,300" leaves
    // good false and Normal empty.
    for (int i = 0; i < 4 && good; ++i) numbers[i] = parts[i].trimmed().toInt(&good);
    // A width or height of zero or less is rejected as well.
    if (good && numbers[2] > 0 && numbers[3] > 0)
      placement.Normal = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
  }
  // Only the text "1" (after trimming) means maximised; "true" or "2" read as not maximised.
  placement.Maximized = ini.ReadString(Section, MaximizedKey, QStringLiteral("0")).trimmed() ==
                        QLatin1String("1");
  return placement;
}

void TWindowGeometry::Write(const QRect& normal, bool maximized) const {
  const TIniFile ini(FOptionsFile);
  ini.WriteString(Section, GeometryKey,
                  QStringLiteral("%1,%2,%3,%4")
                      .arg(normal.x())
                      .arg(normal.y())
                      .arg(normal.width())
                      .arg(normal.height()));
  ini.WriteString(Section, MaximizedKey, maximized ? QStringLiteral("1") : QStringLiteral("0"));
}

QRect TWindowGeometry::ClampToScreens(const QRect& wanted, const QList<QRect>& screens,
                                      const QSize& minimum) {
  if (screens.isEmpty() || wanted.isEmpty()) return wanted;
  QRect area = screens.first();
  int best = 0;
  for (const QRect& screen : screens) {
    const int overlap = OverlapArea(wanted, screen);
    // The comparison is strict, so on a tie the earlier screen in the list is kept.
    if (overlap > best) {
      best = overlap;
      area = screen;
    }
  }
  // A screen smaller than the minimum still gets the whole minimum: the
  // window's controls need it, and the user can move the window.
  const QSize room = area.size().expandedTo(minimum);
  // Example: wanted 3000x900, area 1920x1040, minimum 800x600 gives room 1920x1040 and size
  // 1920x900.
  const QSize size = wanted.size().boundedTo(room).expandedTo(minimum);
  QRect placed(wanted.topLeft(), size);
  // The right and bottom edges are moved first and the left and top edges last. When the size
  // exceeds the area, the top-left corner therefore stays on the screen. For example, a 1000-wide
  // window on a 900-wide area starting at 0 ends at left 0.
  if (placed.right() > area.right()) placed.moveRight(area.right());
  if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
  if (placed.left() < area.left()) placed.moveLeft(area.left());
  if (placed.top() < area.top()) placed.moveTop(area.top());
  return placed;
}

}  // namespace vc
