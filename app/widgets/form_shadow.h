#pragma once
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

namespace vc {

// A soft drop shadow for a frameless top-level window: a separate translucent
// tool window behind the form that never takes focus or mouse input. It sits
// ShadowOffset pixels up and left of the form, is 2 * ShadowOffset larger,
// follows the form's moves and is shown and hidden with it. Its picture is the
// form's shape (its mask, or its rectangle without one) blurred into the
// alpha of the shadow colour, and is rebuilt when the form's size or mask
// changes.
//
// The shadow is a top-level window of its own (no Qt parent, so that it
// stacks below its form): whoever creates it owns it, usually the form itself
// through a std::unique_ptr. It forgets the form when the form is destroyed.
class TFormShadow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ShadowOffset = 16;
  static constexpr QRgb DefaultColor = 0xff808080;  // grey, 128 in each channel

  explicit TFormShadow(QWidget* form, const QColor& color = QColor::fromRgb(DefaultColor));
  ~TFormShadow() override;

  QWidget* Form() const { return FForm; }
  QColor Color() const { return FColor; }
  void SetColor(const QColor& color);

  // Moves the shadow to the form's place (called on every form move).
  void FollowForm();
  // Rebuilds the picture from the form's current shape and size.
  void RefreshPicture();
  // The current picture (premultiplied ARGB, the shadow window's size).
  const QImage& Picture() const { return FPicture; }

  // The shadow picture for a form of formSize whose visible shape is shape
  // (form coordinates; an empty region means the whole rectangle): black
  // outside, the shape white, blurred in three passes (pass k averages the
  // four pixels at (+-k, +-k)), the result used as alpha of color.
  static QImage MakeShadowPicture(const QRegion& shape, const QSize& formSize,
                                  const QColor& color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void ShowWithForm();

  QPointer<QWidget> FForm;
  QColor FColor;
  QImage FPicture;
  QRegion FPictureShape;
  QSize FPictureSize;
};

}  // namespace vc
