#pragma once
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace vc {

// Where the main window was and whether it was maximised, kept in the
// settings file (section "Window", keys "Geometry" as "x,y,width,height" and
// "Maximized" as 0 or 1) from one run to the next.
class TWindowGeometry {
 public:
  struct TPlacement {
    QRect Normal;  // the restored (not maximised) frame; empty when none is kept
    bool Maximized = false;
  };

  explicit TWindowGeometry(QString optionsFile) : FOptionsFile(std::move(optionsFile)) {}

  // Nothing kept, or a value that does not read as four numbers: an empty rectangle.
  TPlacement Read() const;
  void Write(const QRect& normal, bool maximized) const;

  // The rectangle moved and, where it must, shrunk so that it lies whole on
  // one of the screens' available areas: the one it overlaps most, else the
  // first. It keeps at least the minimum size when the screen has room.
  static QRect ClampToScreens(const QRect& wanted, const QList<QRect>& screens,
                              const QSize& minimum);

 private:
  QString FOptionsFile;
};

}  // namespace vc
