#pragma once
#include <QImage>
#include <QLabel>

namespace vc {

// The preview picture: paints a QImage scaled to fit, centred, keeping its
// proportions. The image may lie over memory the caller owns (a decoder
// bitmap); the caller sets a new one whenever that memory changes and
// clears it before the memory goes.
class TImageView final : public QLabel {
  Q_OBJECT
 public:
  explicit TImageView(QWidget* parent);

  void SetPicture(const QImage& picture);
  void ClearPicture();
  const QImage& Picture() const { return FPicture; }
  // Size of the picture shown (0 when none).
  int BitmapWidth() const { return FPicture.width(); }
  int BitmapHeight() const { return FPicture.height(); }
  // Where the picture lands inside the view.
  QRect PictureRect() const;

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QImage FPicture;
};

}  // namespace vc
