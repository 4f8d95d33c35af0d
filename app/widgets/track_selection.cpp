/*
 * A see-through widget laid over a QSlider paints an amber band and two end marks between two
 * slider positions. The constructor sizes it to the slider and lets mouse input fall through to
 * the slider. It also filters the slider's events so that a slider resize resizes it too, and the
 * slider's range changes trigger a repaint. SetSelection stores the range and repaints only on a
 * real change. paintEvent maps both ends through PositionX, which asks the slider's style where a
 * value lies on the groove, so the marks line up with the handle's centre.
 */
#include "widgets/track_selection.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vc {

namespace {

// Copies the slider's range, ticks, steps and direction into a style option, so the style's
// geometry queries match the slider's own layout.
QStyleOptionSlider SliderOption(const QSlider* track) {
  QStyleOptionSlider option;
  option.initFrom(track);
  option.subControls = QStyle::SC_None;
  option.activeSubControls = QStyle::SC_None;
  option.orientation = track->orientation();
  option.maximum = track->maximum();
  option.minimum = track->minimum();
  option.tickPosition = track->tickPosition();
  option.tickInterval = track->tickInterval();
  // A horizontal slider runs right to left when inverted appearance and right-to-left layout
  // disagree. For example, right-to-left layout without inverted appearance gives true. A vertical
  // one counts from the bottom unless inverted.
  option.upsideDown = track->orientation() == Qt::Horizontal
                          ? (track->invertedAppearance() != (option.direction == Qt::RightToLeft))
                          : !track->invertedAppearance();
  option.sliderPosition = track->sliderPosition();
  option.sliderValue = track->value();
  option.singleStep = track->singleStep();
  option.pageStep = track->pageStep();
  if (track->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return option;
}

}  // namespace

TTrackSelection::TTrackSelection(QSlider* track) : QWidget(track), FTrack(track) {
  setObjectName(QStringLiteral("TrackBarSelection"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(track->rect());
  // The filter must be installed on the slider, because only the slider's own resize events tell
  // when to follow its size.
  track->installEventFilter(this);
  connect(track, &QSlider::rangeChanged, this, qOverload<>(&QWidget::update));
  raise();
  show();
}

void TTrackSelection::SetSelection(int start, int end) {
  if (start == FStart && end == FEnd) return;
  FStart = start;
  FEnd = end;
  update();
}

int TTrackSelection::PositionX(int position) const {
  const QStyleOptionSlider option = SliderOption(FTrack);
  const QStyle* style = FTrack->style();
  const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, FTrack);
  const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, FTrack);
  // The handle's centre travels over the groove minus one handle width. For example, a groove at x
  // 5 that is 200 wide, with a 10-wide handle, gives a span of 190. Value 50 in 0..100 then maps
  // to 95, and the result is 5 + 5 + 95 = 105.
  const int span = groove.width() - handle.width();
  return groove.x() + handle.width() / 2 +
         QStyle::sliderPositionFromValue(option.minimum, option.maximum, position, span,
                                         option.upsideDown);
}

bool TTrackSelection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FTrack && event->type() == QEvent::Resize) setGeometry(FTrack->rect());
  // The base result is returned, so the slider still receives its own resize.
  return QWidget::eventFilter(watched, event);
}

void TTrackSelection::paintEvent(QPaintEvent*) {
  // Only x positions are computed, so a vertical slider gets nothing. An empty or reversed range
  // such as 0..0 is not drawn.
  if (FEnd <= FStart || FTrack->orientation() != Qt::Horizontal) return;
  const QStyleOptionSlider option = SliderOption(FTrack);
  const QRect groove =
      FTrack->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, FTrack);
  const int x1 = PositionX(FStart);
  const int x2 = PositionX(FEnd);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Amber, so the clip stands apart from the style's own fill left of the
  // handle; see-through so the handle stays visible.
  const QColor band(255, 160, 0, 170);
  const int cy = groove.center().y();
  // The band is 7 pixels high (cy−3 to cy+3 inclusive), centred on the groove.
  painter.fillRect(QRect(QPoint(x1, cy - 3), QPoint(x2, cy + 3)), band);
  // Both ends marked across the whole height, like a track bar's selection ticks.
  painter.setPen(QPen(QColor(190, 95, 0), 2));
  // The ticks are inset one pixel top and bottom, so the 2-pixel pen stays inside the widget.
  painter.drawLine(x1, rect().top() + 1, x1, rect().bottom() - 1);
  painter.drawLine(x2, rect().top() + 1, x2, rect().bottom() - 1);
}

}  // namespace vc
