#include "widgets/form_shadow.h"

#include <dlfcn.h>

#include <QEvent>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vc {

namespace {

constexpr int BlurPasses = 3;

// Pass k: every pixel becomes the mean of the four pixels at (+-k, +-k);
// pixels outside the picture count as black.
void BlurPass(const std::vector<uint8_t>& from, std::vector<uint8_t>& to, int width, int height,
              int k) {
  auto at = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return from[static_cast<size_t>(y) * width + x];
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      to[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(
          (at(x - k, y - k) + at(x + k, y - k) + at(x - k, y + k) + at(x + k, y + k)) / 4);
}

// The few libxcb calls needed to ask whether a compositing manager runs. They
// are looked up in the libxcb that Qt's X11 platform plugin has loaded, so the
// program needs no X11 development files to build. Layouts are those of the
// X protocol's InternAtom and GetSelectionOwner replies.
struct TXcbCookie {
  unsigned int Sequence;
};
struct TXcbAtomReply {
  uint8_t ResponseType, Pad;
  uint16_t SequenceNumber;
  uint32_t Length;
  uint32_t Value;  // the atom, or the selection's owner window
};
using TXcbInternAtom = TXcbCookie (*)(void*, uint8_t, uint16_t, const char*);
using TXcbReply = TXcbAtomReply* (*)(void*, TXcbCookie, void**);
using TXcbSelectionOwner = TXcbCookie (*)(void*, uint32_t);

// Whether translucent windows blend with what lies below. Without a
// compositing manager an X server shows the transparent parts of a shadow as
// black, so there the shadow is better left out.
bool DesktopComposites() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return false;
  const auto internAtom = reinterpret_cast<TXcbInternAtom>(dlsym(RTLD_DEFAULT, "xcb_intern_atom"));
  const auto internAtomReply =
      reinterpret_cast<TXcbReply>(dlsym(RTLD_DEFAULT, "xcb_intern_atom_reply"));
  const auto selectionOwner =
      reinterpret_cast<TXcbSelectionOwner>(dlsym(RTLD_DEFAULT, "xcb_get_selection_owner"));
  const auto selectionOwnerReply =
      reinterpret_cast<TXcbReply>(dlsym(RTLD_DEFAULT, "xcb_get_selection_owner_reply"));
  if (!internAtom || !internAtomReply || !selectionOwner || !selectionOwnerReply) return false;

  // The compositing manager of X screen n owns the selection "_NET_WM_CM_Sn";
  // Qt runs on the display's default screen, which is 0 in every usual set-up.
  const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
  void* connection = x11->connection();
  TXcbAtomReply* atom = internAtomReply(
      connection, internAtom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()),
      nullptr);
  if (!atom) return false;
  const uint32_t atomValue = atom->Value;
  std::free(atom);
  TXcbAtomReply* owner =
      selectionOwnerReply(connection, selectionOwner(connection, atomValue), nullptr);
  if (!owner) return false;
  const bool composites = owner->Value != 0;
  std::free(owner);
  return composites;
}

}  // namespace

TFormShadow::TFormShadow(QWidget* form, const QColor& color)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      FForm(form),
      FColor(color) {
  setObjectName(QStringLiteral("FormShadow"));
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  if (!FForm) return;
  // An always-on-top form needs its shadow on top as well, or the shadow
  // would fall behind the windows the form floats over.
  if (FForm->windowFlags() & Qt::WindowStaysOnTopHint)
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
  FForm->installEventFilter(this);
  connect(FForm, &QObject::destroyed, this, &QWidget::hide);
  FollowForm();
  RefreshPicture();
  if (FForm->isVisible()) ShowWithForm();
}

TFormShadow::~TFormShadow() {
  if (FForm) FForm->removeEventFilter(this);
}

void TFormShadow::SetColor(const QColor& color) {
  if (color == FColor) return;
  FColor = color;
  FPictureSize = QSize();  // forces a rebuild
  RefreshPicture();
}

void TFormShadow::FollowForm() {
  if (!FForm) return;
  setGeometry(QRect(FForm->pos() - QPoint(ShadowOffset, ShadowOffset),
                    FForm->size() + QSize(2 * ShadowOffset, 2 * ShadowOffset)));
}

void TFormShadow::RefreshPicture() {
  if (!FForm) return;
  const QRegion shape = FForm->mask();
  if (FPictureSize == FForm->size() && FPictureShape == shape && !FPicture.isNull()) return;
  FPictureShape = shape;
  FPictureSize = FForm->size();
  FPicture = MakeShadowPicture(shape, FPictureSize, FColor);
  update();
}

QImage TFormShadow::MakeShadowPicture(const QRegion& shape, const QSize& formSize,
                                      const QColor& color) {
  const int width = formSize.width() + 2 * ShadowOffset;
  const int height = formSize.height() + 2 * ShadowOffset;
  if (formSize.isEmpty()) return {};

  std::vector<uint8_t> level(static_cast<size_t>(width) * height, 0);
  const QRegion placed = (shape.isEmpty() ? QRegion(QRect(QPoint(0, 0), formSize)) : shape)
                             .translated(ShadowOffset, ShadowOffset)
                             .intersected(QRect(0, 0, width, height));
  for (const QRect& rect : placed)
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      std::fill_n(level.begin() + static_cast<ptrdiff_t>(y) * width + rect.left(), rect.width(),
                  uint8_t{255});

  std::vector<uint8_t> blurred(level.size());
  for (int k = 1; k <= BlurPasses; ++k) {
    BlurPass(level, blurred, width, height, k);
    level.swap(blurred);
  }

  // Premultiplied: each colour channel scaled by the pixel's alpha.
  QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
  const int red = color.red(), green = color.green(), blue = color.blue();
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    const uint8_t* alphas = level.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const int a = alphas[x];
      line[x] = qRgba(red * a / 255, green * a / 255, blue * a / 255, a);
    }
  }
  return picture;
}

void TFormShadow::ShowWithForm() {
  if (!FForm) return;
  if (!DesktopComposites() || FForm->isMaximized() || FForm->isFullScreen()) {
    hide();
    return;
  }
  setWindowOpacity(FForm->windowOpacity());
  FollowForm();
  RefreshPicture();
  // Shown while the form's own show is under way, so the form maps on top.
  show();
}

bool TFormShadow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FForm) {
    switch (event->type()) {
      case QEvent::Move:
        FollowForm();
        break;
      case QEvent::Resize:
        FollowForm();
        RefreshPicture();
        break;
      case QEvent::Show:
        ShowWithForm();
        break;
      case QEvent::Hide:
        hide();
        break;
      case QEvent::WindowStateChange:
        // A maximised form has no edge for a shadow to fall from.
        if (FForm->isMinimized() || FForm->isMaximized() || FForm->isFullScreen())
          hide();
        else if (FForm->isVisible())
          ShowWithForm();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFormShadow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, FPicture);
}

}  // namespace vc
