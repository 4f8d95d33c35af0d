// Phone clips are stored sideways with a rotation flag. For sources turned
// 90, 180 and 270 degrees, at each resize mode, plain, with a watermark and
// with a rotation of the user's on top: the output shows what the reference
// command line makes of the same source stored upright with the same
// settings (size and picture), and the simulated preview shows the output.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/preview_geometry.h"
#include "core/source_orientation.h"
#include "core/watermark_offset.h"
#include "conversion_fixture.h"
#include "picture_compare.h"

namespace {

struct TCase {
  int Rotation = 90;  // the source's flag
  int Resize = 0;
  QString FrameSize;  // "" = Auto
  bool Mark = false;
  QString Rotate = QStringLiteral("0");  // the user's
};

constexpr int Row = 3;  // mkv, x264
constexpr double MarkScale = 1.0;

// White where the pictures are compared: everywhere but a band of 2 pixels
// along the edges of Fit's bars (a 4:2:0 output cannot draw an edge on an
// odd row sharply; the preview does). areas: the rendering of a white source.
QImage AwayFromBarEdges(const QImage& areas) {
  QImage mask(areas.size(), QImage::Format_RGB32);
  mask.fill(Qt::white);
  const auto inPicture = [&areas](int x, int y) { return qGray(areas.pixel(x, y)) >= 128; };
  for (int y = 0; y < areas.height(); ++y)
    for (int x = 0; x < areas.width(); ++x)
      for (int d = -2; d <= 2; ++d) {
        const int nx = qBound(0, x + d, areas.width() - 1), ny = qBound(0, y + d, areas.height() - 1);
        if (inPicture(nx, y) != inPicture(x, y) || inPicture(x, ny) != inPicture(x, y)) mask.setPixel(x, y, qRgb(0, 0, 0));
      }
  return mask;
}

}  // namespace

Q_DECLARE_METATYPE(TCase)

class RotatedSourceTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;
  QImage Mark;
  QString MarkFile;
  int Outputs = 0;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }
  QString Stored(int rotation) const { return Path(QString("turned%1.mp4").arg(rotation)); }
  QString Upright(int rotation) const { return Path(QString("upright%1.mp4").arg(rotation)); }

  // The record of a source with the case's settings, as the panels store it.
  bool Record(const QString& file, const TCase& c, vc::TCusOutputOptions& record) {
    record.FileName = file;
    if (!fixture::FillSourceProperties(*Encoder.Decoder(), record)) return false;
    record.SettingsSaved = true;
    record.FormatIndex = Row;
    record.VideoBitRate = QStringLiteral("3000");  // compression out of the comparison's way
    record.FrameSize = c.FrameSize;
    record.ResizeMode = c.Resize;
    record.Rotate = c.Rotate;
    const QString folder = Path("out/" + QString::number(++Outputs));
    QDir().mkpath(folder);
    record.OutputFolder = vc::WithTrailingSlash(folder);
    record.WatermarkActive = c.Mark;
    record.WatermarkFile = MarkFile;
    record.WatermarkPosition = 8;
    record.WatermarkMarginX = record.WatermarkMarginY = 8;
    record.WatermarkScale = MarkScale;
    const QPoint offset = vc::ComputeWatermarkOffset(Placement(record));
    record.WatermarkX = offset.x();
    record.WatermarkY = offset.y();
    return true;
  }

  // The watermark goes on the upright picture.
  vc::TWatermarkPlacement Placement(const vc::TCusOutputOptions& record) const {
    vc::TWatermarkPlacement placement;
    placement.Active = record.WatermarkActive;
    const QSize upright = vc::UprightSourceSize(record);
    placement.SourceWidth = upright.width();
    placement.SourceHeight = upright.height();
    placement.PictureWidth = Mark.width();
    placement.PictureHeight = Mark.height();
    placement.Scale = MarkScale;
    placement.Position = record.WatermarkPosition;
    placement.MarginX = record.WatermarkMarginX;
    placement.MarginY = record.WatermarkMarginY;
    return placement;
  }

  vc::TBuildEnvironment Environment() const {
    vc::TBuildEnvironment environment;
    environment.TmpFolder = Path("tmp/");
    environment.LogicalProcessors = 2;
    return environment;
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(200);
    // A landscape picture, blurred: the two programs' scalers differ only in
    // single-pixel detail.
    // 176: the decoder's picture converter leaves the last columns of a row
    // whose width is no multiple of 8 black, in the output and the reference alike.
    // The whole second, not a count of pictures: a run stopped before its
    // lavfi sound is drained leaves a frame the library never frees.
    QCOMPARE(fixture::MakeSource(Path("base.mp4"), 1, 320, 176,
                                 {"-vf", "gblur=sigma=2", "-c:v", "mpeg4", "-q:v", "2", "-c:a", "aac"}),
             QString());
    for (const int rotation : {90, 180, 270}) {
      // The flag alone, as a phone writes it; then the same pictures stored upright.
      QCOMPARE(fixture::ReferenceFfmpeg({"-i", Path("base.mp4"), "-c", "copy", "-metadata:s:v:0",
                          "rotate=" + QString::number(rotation), Stored(rotation)}),
               QString());
      QCOMPARE(fixture::ReferenceFfmpeg({"-i", Stored(rotation), "-c:v", "mpeg4", "-q:v", "2", "-c:a", "copy", Upright(rotation)}),
               QString());
    }
    Mark = fixture::MakeMark(48, 30);
    MarkFile = Path("mark.png");
    QVERIFY(Mark.save(MarkFile, "PNG"));
    QVERIFY(QDir().mkpath(Path("tmp")));
  }

  void theFlagReachesTheRecord() {
    for (const int rotation : {90, 180, 270}) {
      vc::TCusOutputOptions turned, upright;
      turned.FileName = Stored(rotation);
      upright.FileName = Upright(rotation);
      QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), turned));
      QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), upright));
      QCOMPARE(QSize(turned.SrcWidth, turned.SrcHeight), QSize(320, 176));
      QCOMPARE(upright.SrcRotation, 0);
      QCOMPARE(vc::UprightSourceSize(turned), QSize(upright.SrcWidth, upright.SrcHeight));
      QCOMPARE(vc::UprightTurn(turned.SrcRotation), rotation == 180 ? 180 : 360 - rotation);
    }
  }

  void outputAndPreviewOfATurnedSource_data() {
    QTest::addColumn<TCase>("c");
    const QString size = "352x288";  // a landscape target for a portrait picture
    const struct {
      const char* Name;
      int Resize;
      QString FrameSize;
    } modes[] = {{"Auto", 0, ""}, {"Stretch", 0, size}, {"Cut", 1, size}, {"Fit", 2, size}};
    for (const int rotation : {90, 180, 270})
      for (const auto& mode : modes) {
        QTest::addRow("%d %s", rotation, mode.Name) << TCase{rotation, mode.Resize, mode.FrameSize};
        QTest::addRow("%d %s watermark", rotation, mode.Name) << TCase{rotation, mode.Resize, mode.FrameSize, true};
        QTest::addRow("%d %s turned 90", rotation, mode.Name)
            << TCase{rotation, mode.Resize, mode.FrameSize, false, "90"};
      }
  }
  void outputAndPreviewOfATurnedSource() {
    QFETCH(TCase, c);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    vc::TCusOutputOptions turned, upright;
    QVERIFY(Record(Stored(c.Rotation), c, turned));
    QVERIFY(Record(Upright(c.Rotation), c, upright));

    // Ours, from the stored source.
    QString ours;
    const QString error = fixture::ConvertOne(Encoder, turned, Environment(), ours);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // The reference, from the upright source with the same settings.
    const engine::TOutputOptions reference = vc::BuildOutputOptions(upright, Environment());
    const QString options = QString::fromStdString(reference.Options);
    QCOMPARE(fixture::ReferenceFfmpeg(QStringList{"-i", upright.FileName} + QProcess::splitCommand(options) +
                       QStringList{QString::fromStdString(reference.FileName)}),
             QString());

    engine::TFFDecoder& decoder = *Encoder.Decoder();
    const QImage output = fixture::FirstPictureShown(decoder, ours);
    const QImage expected = fixture::FirstPictureShown(decoder, QString::fromStdString(reference.FileName));
    QVERIFY(!output.isNull() && !expected.isNull());

    // The preview, from the stored picture as the decoder gives it.
    const QImage stored = fixture::FirstPictureStored(decoder, turned.FileName);
    QCOMPARE(stored.size(), QSize(320, 176));
    vc::TPreviewSettings settings;
    settings.Container = vc::ProfileField(Row, 0);
    settings.Key = vc::ProfileField(Row, 1);
    settings.RotateText = c.Rotate;
    settings.ResizeIndex = c.Resize;
    settings.Watermark = Placement(turned);
    settings.FrameSizeIndex = c.FrameSize.isEmpty() ? 0 : int(vc::FrameSizeItems(settings.Key).indexOf(c.FrameSize)) + 1;
    QVERIFY(c.FrameSize.isEmpty() || settings.FrameSizeIndex > 0);
    settings.FrameSizeText = c.FrameSize;
    settings.SourceSize = stored.size();
    settings.SourceRotation = turned.SrcRotation;
    const QImage preview = vc::RenderOutputPreview(stored, vc::PreviewGeometry(settings), c.Mark ? Mark : QImage(),
                                                   MarkScale);
    if (qEnvironmentVariableIsSet("VC_SCREENSHOT_DIR")) {
      const QString base = qEnvironmentVariable("VC_SCREENSHOT_DIR") + "/turned " + name;
      preview.save(base + " preview.png");
      output.save(base + " output.png");
      expected.save(base + " reference.png");
      stored.save(base + " stored.png");
    }

    QCOMPARE(output.size(), expected.size());
    QCOMPARE(preview.size(), output.size());
    const double againstReference = fixture::Psnr(fixture::MeanSquaredError(output, expected));
    QImage compared;
    if (c.Resize == vc::rmFit) {
      QImage white(stored.size(), QImage::Format_RGB32);
      white.fill(Qt::white);
      compared = AwayFromBarEdges(vc::RenderOutputPreview(white, vc::PreviewGeometry(settings), QImage(), 1));
    }
    const double againstPreview = fixture::Psnr(fixture::MeanSquaredError(preview, output, compared));
    const QString figures = QString("%1: %2x%3, output vs reference %4 dB, preview vs output %5 dB")
                                .arg(name)
                                .arg(output.width())
                                .arg(output.height())
                                .arg(againstReference, 0, 'f', 2)
                                .arg(againstPreview, 0, 'f', 2);
    qInfo().noquote() << figures;
    QVERIFY2(againstReference >= 30, qPrintable(figures));
    QVERIFY2(againstPreview >= 30, qPrintable(figures));
  }
};

QTEST_GUILESS_MAIN(RotatedSourceTest)
#include "rotated_source_test.moc"
