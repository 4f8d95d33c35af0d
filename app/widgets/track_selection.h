#pragma once
#include <QWidget>

class QSlider;

namespace vc {

// The clip drawn on the track bar: a slider has no selection range of its
// own, so this see-through layer over it marks the span between two
// positions on the groove. It takes no input; the slider keeps its mouse and
// keys.
class TTrackSelection final : public QWidget {
  Q_OBJECT
 public:
  explicit TTrackSelection(QSlider* track);

  // start..end in track positions; an empty range (0..0) shows nothing.
  void SetSelection(int start, int end);
  int SelStart() const { return FStart; }
  int SelEnd() const { return FEnd; }
  // The x coordinate (in the slider) of a track position's centre.
  int PositionX(int position) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QSlider* FTrack;
  int FStart = 0;
  int FEnd = 0;
};

}  // namespace vc
