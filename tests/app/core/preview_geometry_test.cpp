// The simulated output picture: the geometry read from the panel settings and
// the picture drawn from it, on small pictures made here.
#include <QPainter>
#include <QTest>

#include "core/format_profiles.h"
#include "core/preview_geometry.h"

using vc::TPreviewGeometry;
using vc::TPreviewSettings;

Q_DECLARE_METATYPE(TPreviewSettings)

namespace {

TPreviewSettings Settings(int row, int frameSizeIndex, const QString& rotate, QSize source) {
  TPreviewSettings s;
  s.Container = vc::ProfileField(row, 0);
  s.Key = vc::ProfileField(row, 1);
  s.RotateEnabled = vc::RotateAllowed(s.Container, s.Key);
  s.RotateText = s.RotateEnabled ? rotate : QStringLiteral("0");
  s.FrameSizeIndex = frameSizeIndex;
  if (frameSizeIndex > 0) s.FrameSizeText = vc::FrameSizeItems(s.Key).value(frameSizeIndex - 1);
  s.SourceSize = source;
  return s;
}

// Four quadrants of distinct colours: where each ends up shows a flip or turn.
const QColor TopLeft(255, 0, 0), TopRight(0, 255, 0), BottomLeft(0, 0, 255), BottomRight(255, 255, 0);

QImage Quadrants(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, TopLeft);
  p.fillRect(w / 2, 0, w - w / 2, h / 2, TopRight);
  p.fillRect(0, h / 2, w / 2, h - h / 2, BottomLeft);
  p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, BottomRight);
  return image;
}

// The colour near each corner, in the order top-left, top-right, bottom-left, bottom-right.
QList<QColor> Corners(const QImage& image) {
  const int w = image.width(), h = image.height();
  return {image.pixelColor(w / 8, h / 8), image.pixelColor(w - 1 - w / 8, h / 8),
          image.pixelColor(w / 8, h - 1 - h / 8), image.pixelColor(w - 1 - w / 8, h - 1 - h / 8)};
}

bool IsBlack(const QColor& c) { return c.red() < 8 && c.green() < 8 && c.blue() < 8; }

}  // namespace

class PreviewGeometryTest : public QObject {
  Q_OBJECT

 private slots:
  void geometryFromTheSettings_data() {
    QTest::addColumn<TPreviewSettings>("settings");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    const QSize hd(1280, 720);
    // iPhone H.264 at Auto: the device's box at the source's shape.
    QTest::newRow("row 6 Auto") << Settings(6, 0, "0", hd) << 0 << QSize(320, 180);
    QTest::newRow("row 6 item 2") << Settings(6, 2, "0", hd) << 0 << QSize(480, 320);
    // AVI at Auto turned a quarter: the source size, swapped.
    QTest::newRow("row 1 Auto rotate 90") << Settings(1, 0, "90", hd) << 270 << QSize(720, 1280);
    QTest::newRow("row 1 Auto rotate 270") << Settings(1, 0, "270", hd) << 90 << QSize(720, 1280);
    QTest::newRow("row 1 Auto rotate 180") << Settings(1, 0, "180", hd) << 180 << hd;
    QTest::newRow("row 1 640x360 rotate 90") << Settings(1, 7, "90", hd) << 270 << QSize(360, 640);
    // 3GP offers no rotation: nothing turns even when the text says 90.
    TPreviewSettings threeGp = Settings(0, 0, "90", hd);
    threeGp.RotateText = QStringLiteral("90");
    QTest::newRow("3gp rotate 90, box disabled") << threeGp << 0 << QSize(176, 144);
    QTest::newRow("3gp item 3") << Settings(0, 3, "0", hd) << 0 << QSize(352, 288);
    QTest::newRow("row 5 Auto") << Settings(5, 0, "0", hd) << 0 << hd;
    QTest::newRow("row 5 item 4") << Settings(5, 4, "0", hd) << 0 << QSize(320, 240);
    QTest::newRow("mkv item 4") << Settings(3, 4, "0", hd) << 0 << QSize(320, 240);
    TPreviewSettings hidden = Settings(3, 4, "0", hd);
    hidden.FrameSizeVisible = false;
    QTest::newRow("mkv item 4, box hidden") << hidden << 0 << hd;
    TPreviewSettings garbage = Settings(3, 1, "0", hd);
    garbage.FrameSizeText = QStringLiteral("wide");
    QTest::newRow("unreadable size keeps the picture's") << garbage << 0 << QSize(0, 0);
  }
  void geometryFromTheSettings() {
    QFETCH(TPreviewSettings, settings);
    QFETCH(int, angle);
    QFETCH(QSize, size);
    const TPreviewGeometry g = vc::PreviewGeometry(settings);
    QCOMPARE(g.Angle, angle);
    QCOMPARE(QSize(g.Width, g.Height), size);
  }

  // A device's Auto size: the picture at its own shape, or between bars
  // where the device takes listed sizes only; a Cut chosen fills instead.
  void deviceAutoSize() {
    const QSize phone(108, 192);
    TPreviewSettings s = Settings(10, 0, "0", phone);  // PSP H.264
    TPreviewGeometry g = vc::PreviewGeometry(s);
    QCOMPARE(QSize(g.Width, g.Height), QSize(320, 240));
    QCOMPARE(g.Mode, 2);
    QImage white(phone, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage shown = vc::RenderOutputPreview(white, g, QImage(), 1.0);
    QCOMPARE(shown.size(), QSize(320, 240));
    QVERIFY(IsBlack(shown.pixelColor(10, 120)) && IsBlack(shown.pixelColor(309, 120)));
    QCOMPARE(shown.pixelColor(160, 120), QColor(Qt::white));
    s.ResizeIndex = 1;
    QCOMPARE(vc::PreviewGeometry(s).Mode, 1);
    g = vc::PreviewGeometry(Settings(6, 0, "0", phone));  // iPhone H.264
    QCOMPARE(QSize(g.Width, g.Height), QSize(136, 240));
    QCOMPARE(g.Mode, 0);
  }

  // Source rotation flag, chosen aspect and the output's even sizes.
  void shownSize_data() {
    QTest::addColumn<TPreviewSettings>("settings");
    QTest::addColumn<QSize>("coded");
    QTest::addColumn<QSize>("shown");  // 0 x 0: as coded
    QTest::addColumn<int>("turn");
    TPreviewSettings wide = Settings(3, 4, "0", QSize(1280, 720));
    wide.AspectText = QStringLiteral("16:9");
    QTest::newRow("320x240 at 16:9") << wide << QSize(320, 240) << QSize(427, 240) << 0;
    TPreviewSettings phone = Settings(3, 0, "0", QSize(1280, 720));
    phone.SourceRotation = 90;
    QTest::newRow("flag 90, Auto") << phone << QSize(720, 1280) << QSize(0, 0) << 90;
    phone.SourceRotation = -90;
    QTest::newRow("flag -90, Auto") << phone << QSize(720, 1280) << QSize(0, 0) << 270;
    phone.SourceRotation = 180;
    QTest::newRow("flag 180, Auto") << phone << QSize(1280, 720) << QSize(0, 0) << 180;
    TPreviewSettings turned = Settings(3, 0, "90", QSize(1280, 720));
    turned.SourceRotation = 90;
    // The output turns a 1280 square and shows it at 1280:720.
    QTest::newRow("flag 90, user 90") << turned << QSize(1280, 720) << QSize(2276, 1280) << 90;
    QTest::newRow("odd source, Auto") << Settings(3, 0, "0", QSize(333, 187)) << QSize(332, 186) << QSize(0, 0) << 0;
  }
  void shownSize() {
    QFETCH(TPreviewSettings, settings);
    QFETCH(QSize, coded);
    QFETCH(QSize, shown);
    QFETCH(int, turn);
    const TPreviewGeometry g = vc::PreviewGeometry(settings);
    QCOMPARE(QSize(g.Width, g.Height), coded);
    QCOMPARE(QSize(g.ShownWidth, g.ShownHeight), shown);
    QCOMPARE(g.SourceTurn, turn);
    const QImage out = vc::RenderOutputPreview(Quadrants(settings.SourceSize.width(), settings.SourceSize.height()), g,
                                               QImage(), 1.0);
    QCOMPARE(out.size(), shown.isEmpty() ? coded : shown);
  }

  void flipModeAndOffsetFromTheSettings() {
    TPreviewSettings s = Settings(1, 0, "0", QSize(1280, 720));
    for (int index : {-1, 3, 7}) {
      s.FlipIndex = index;
      s.ResizeIndex = index;
      const TPreviewGeometry g = vc::PreviewGeometry(s);
      QCOMPARE(g.Flip, 0);
      QCOMPARE(g.Mode, 0);
    }
    s.FlipIndex = 2;
    s.ResizeIndex = 1;
    s.Watermark.Active = true;
    s.Watermark.SourceWidth = 1280;
    s.Watermark.SourceHeight = 720;
    s.Watermark.PictureWidth = 200;
    s.Watermark.PictureHeight = 100;
    s.Watermark.Scale = 0.5;
    s.Watermark.Position = 8;  // Right - Bottom
    s.Watermark.MarginX = s.Watermark.MarginY = 10;
    const TPreviewGeometry g = vc::PreviewGeometry(s);
    QCOMPARE(g.Flip, 2);
    QCOMPARE(g.Mode, 1);
    QCOMPARE(g.WatermarkOffset, QPoint(1170, 660));
  }

  // Flip 1 mirrors left and right, flip 2 turns upside down; the output's
  // clockwise quarter turn (angle 270 here) brings the top-left to the top-right.
  void flipsAndTurnsMoveTheQuadrants_data() {
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QColor>>("corners");
    QTest::newRow("none") << 0 << 0 << QSize(160, 90) << QList<QColor>{TopLeft, TopRight, BottomLeft, BottomRight};
    QTest::newRow("mirror") << 1 << 0 << QSize(160, 90) << QList<QColor>{TopRight, TopLeft, BottomRight, BottomLeft};
    QTest::newRow("upside down") << 2 << 0 << QSize(160, 90)
                                 << QList<QColor>{BottomLeft, BottomRight, TopLeft, TopRight};
    QTest::newRow("clockwise 90") << 0 << 270 << QSize(90, 160)
                                  << QList<QColor>{BottomLeft, TopLeft, BottomRight, TopRight};
    QTest::newRow("180") << 0 << 180 << QSize(160, 90) << QList<QColor>{BottomRight, BottomLeft, TopRight, TopLeft};
    QTest::newRow("clockwise 270") << 0 << 90 << QSize(90, 160)
                                   << QList<QColor>{TopRight, BottomRight, TopLeft, BottomLeft};
    // The flip comes before the turn, as in the output's chain.
    QTest::newRow("mirror then clockwise 90") << 1 << 270 << QSize(90, 160)
                                              << QList<QColor>{BottomRight, TopRight, BottomLeft, TopLeft};
  }
  void flipsAndTurnsMoveTheQuadrants() {
    QFETCH(int, flip);
    QFETCH(int, angle);
    QFETCH(QSize, size);
    QFETCH(QList<QColor>, corners);
    TPreviewGeometry g;
    g.Flip = flip;
    g.Angle = angle;
    const QImage out = vc::RenderOutputPreview(Quadrants(160, 90), g, QImage(), 1.0);
    QCOMPARE(out.size(), size);
    QCOMPARE(Corners(out), corners);
  }

  // 16:9 into 4:3. Stretch fills; Cut keeps the middle 4:3 (the side
  // quadrants' outer parts go); Fit keeps all with black bars above and below.
  void resizeModes() {
    // A 1280x720 picture with a white band in its outer 160 columns on each side.
    QImage source = Quadrants(1280, 720);
    {
      QPainter p(&source);
      p.fillRect(0, 0, 160, 720, Qt::white);
      p.fillRect(1120, 0, 160, 720, Qt::white);
    }
    TPreviewGeometry g;
    g.Width = 320;
    g.Height = 240;

    g.Mode = 0;
    QImage out = vc::RenderOutputPreview(source, g, QImage(), 1.0);
    QCOMPARE(out.size(), QSize(320, 240));
    QCOMPARE(out.pixelColor(10, 120), QColor(Qt::white));

    g.Mode = 1;
    out = vc::RenderOutputPreview(source, g, QImage(), 1.0);
    QCOMPARE(out.size(), QSize(320, 240));
    // The white bands were exactly the overflow: nothing of them is left.
    for (int y : {0, 60, 239}) {
      QCOMPARE(out.pixelColor(0, y).lightness() < 250, true);
      QCOMPARE(out.pixelColor(319, y).lightness() < 250, true);
    }
    QCOMPARE(out.pixelColor(2, 2), TopLeft);
    QCOMPARE(out.pixelColor(317, 237), BottomRight);

    g.Mode = 2;
    out = vc::RenderOutputPreview(source, g, QImage(), 1.0);
    QCOMPARE(out.size(), QSize(320, 240));
    // 320x180 in the middle, 30 black rows above and below.
    for (int x : {0, 160, 319}) {
      QVERIFY(IsBlack(out.pixelColor(x, 0)));
      QVERIFY(IsBlack(out.pixelColor(x, 29)));
      QVERIFY(IsBlack(out.pixelColor(x, 210)));
      QVERIFY(IsBlack(out.pixelColor(x, 239)));
    }
    QCOMPARE(out.pixelColor(1, 120), QColor(Qt::white));
    QCOMPARE(out.pixelColor(100, 40), TopLeft);

    // 4:3 into 16:9: Fit puts the bars left and right, Cut takes rows away.
    g.Width = 640;
    g.Height = 360;
    g.Mode = 2;
    out = vc::RenderOutputPreview(Quadrants(400, 300), g, QImage(), 1.0);
    QCOMPARE(out.size(), QSize(640, 360));
    QVERIFY(IsBlack(out.pixelColor(0, 180)));
    // The output pads by whole even pixels (66 on 400), which lands the
    // picture's edge at 79.4 once scaled: the preview draws the same.
    QVERIFY(IsBlack(out.pixelColor(78, 180)));
    QVERIFY(!IsBlack(out.pixelColor(81, 180)));
    QVERIFY(IsBlack(out.pixelColor(562, 180)));
    g.Mode = 1;
    out = vc::RenderOutputPreview(Quadrants(400, 300), g, QImage(), 1.0);
    QCOMPARE(out.size(), QSize(640, 360));
    QCOMPARE(out.pixelColor(0, 0), TopLeft);
    QCOMPARE(out.pixelColor(639, 359), BottomRight);
  }

  // Laid at the offset in source pixels at its scaled size, before the turn;
  // its transparent parts let the source through.
  void watermarkPlacementAndTransparency() {
    QImage mark(20, 10, QImage::Format_ARGB32);
    mark.fill(QColor(255, 0, 255));
    for (int y = 0; y < 10; ++y) mark.setPixelColor(0, y, Qt::transparent);  // left column clear
    const QImage source = Quadrants(200, 100);
    TPreviewGeometry g;
    g.WatermarkOffset = QPoint(30, 40);
    const QImage out = vc::RenderOutputPreview(source, g, mark, 1.5);  // 30x15
    QCOMPARE(out.size(), QSize(200, 100));
    const QColor magenta(255, 0, 255);
    QCOMPARE(out.pixelColor(45, 47), magenta);
    QCOMPARE(out.pixelColor(58, 53), magenta);
    QCOMPARE(out.pixelColor(29, 47), TopLeft);
    QCOMPARE(out.pixelColor(61, 47), TopLeft);
    QCOMPARE(out.pixelColor(45, 39), TopLeft);
    QCOMPARE(out.pixelColor(45, 56), BottomLeft);
    QCOMPARE(out.pixelColor(30, 47), TopLeft);  // the clear column (scaled, still clear at its edge)
    QCOMPARE(source.pixelColor(45, 47), TopLeft);  // the source is untouched

    // With a clockwise quarter turn the mark turns with the picture.
    g.Angle = 270;
    const QImage turned = vc::RenderOutputPreview(source, g, mark, 1.5);
    QCOMPARE(turned.size(), QSize(100, 200));
    // Source (x, y) goes to (H - 1 - y, x) on a clockwise turn.
    QCOMPARE(turned.pixelColor(100 - 1 - 47, 45), magenta);
  }

  // A big mark at the largest scale covers the picture without being scaled
  // up whole in memory first (20000 x 20000 here).
  void hugeWatermark() {
    QImage mark(2000, 2000, QImage::Format_RGB32);
    mark.fill(QColor(0, 128, 255));
    TPreviewGeometry g;
    g.WatermarkOffset = QPoint(-100, -100);
    const QImage out = vc::RenderOutputPreview(Quadrants(64, 48), g, mark, 10.0);
    QCOMPARE(out.size(), QSize(64, 48));
    QCOMPARE(out.pixelColor(0, 0), QColor(0, 128, 255));
    QCOMPARE(out.pixelColor(63, 47), QColor(0, 128, 255));
  }

  void nothingToDrawGivesNothing() {
    QVERIFY(vc::RenderOutputPreview(QImage(), TPreviewGeometry{}, QImage(), 1.0).isNull());
    // A scale that makes the mark vanish leaves the picture as it was.
    const QImage source = Quadrants(40, 20);
    QImage mark(4, 4, QImage::Format_RGB32);
    mark.fill(Qt::magenta);
    const QImage out = vc::RenderOutputPreview(source, TPreviewGeometry{}, mark, 0.1);
    QCOMPARE(out, source.convertToFormat(QImage::Format_RGB32));
  }

  // The source may lie over a decoder's bitmap, which the next picture
  // overwrites: what was drawn must not change with it, whatever the steps.
  void theResultOwnsItsPixels_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("nothing to do") << 0 << QSize(0, 0);
    QTest::newRow("same size") << 0 << QSize(64, 48);
    QTest::newRow("stretch") << 0 << QSize(32, 32);
    QTest::newRow("cut") << 1 << QSize(32, 32);
    QTest::newRow("fit") << 2 << QSize(32, 32);
  }
  void theResultOwnsItsPixels() {
    QFETCH(int, mode);
    QFETCH(QSize, size);
    std::vector<uchar> memory(64 * 48 * 4, 0x80);
    const QImage over(memory.data(), 64, 48, 64 * 4, QImage::Format_RGB32);
    TPreviewGeometry g;
    g.Mode = mode;
    g.Width = size.width();
    g.Height = size.height();
    const QImage out = vc::RenderOutputPreview(over, g, QImage(), 1.0);
    const QImage before = out.copy();
    std::fill(memory.begin(), memory.end(), 0x10);
    QCOMPARE(out, before);
  }
};

QTEST_GUILESS_MAIN(PreviewGeometryTest)
#include "preview_geometry_test.moc"
