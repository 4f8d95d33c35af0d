// Sources that store wide pictures in narrow pixels (DVD, HDV, DV), phone
// clips stood upright by a rotation flag and wide films keep the shape they
// are shown at: each source holds a white box that is square on screen, and
// the box must still be square in every output, whatever the profile (the
// devices' small fixed sizes too), the frame size or the resize mode.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "batch/batch_fixture.h"
#include "core/conversion_fixture.h"
#include "core/profile_names.h"
#include "core/watermark_offset.h"

namespace {

constexpr int AviProfile = 1, MkvProfile = 3, Mp4Profile = 5;

// Runs a program; its standard output, or "" when it failed.
QByteArray Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return QByteArray();
  return process.readAllStandardOutput();
}

struct TShownPicture {
  int Width = 0, Height = 0;
  double PixelShape = 0;  // sample aspect ratio
  QRect Box;              // the white box, in stored pixels
};

// The bounding box of the pixels brighter than mid-grey in a grey picture;
// an invalid rectangle when there are none.
QRect BrightBox(const QByteArray& gray, int width, int height) {
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (static_cast<unsigned char>(gray[y * width + x]) > 128) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right >= left ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// The output's first picture as the reference decoder gives it.
TShownPicture Measure(const QString& file) {
  TShownPicture shown;
  const QStringList fields = QString::fromLatin1(Run("ffprobe", {"-v", "error", "-select_streams", "v:0",
                                                                 "-show_entries", "stream=width,height,sample_aspect_ratio",
                                                                 "-of", "csv=p=0", file}))
                                 .trimmed()
                                 .split(',');
  if (fields.size() < 3) return shown;
  shown.Width = fields[0].toInt();
  shown.Height = fields[1].toInt();
  const QStringList shape = fields[2].split(':');
  shown.PixelShape = shape.size() == 2 && shape[1].toInt() > 0 ? shape[0].toDouble() / shape[1].toDouble() : 1.0;
  const QByteArray gray =
      Run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  if (gray.size() == qsizetype(shown.Width) * shown.Height) shown.Box = BrightBox(gray, shown.Width, shown.Height);
  return shown;
}

}  // namespace

class PixelShapeTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.filePath(name); }

  // One second of black with a box that is square on screen: boxWidth
  // stored pixels of the given shape are as wide as boxHeight lines.
  QString MakeSource(const QString& name, QSize size, const QString& shape, QSize box,
                     const QStringList& codec) {
    const QString graph = QString("color=black:size=%1x%2:rate=25:duration=1,"
                                  "drawbox=x=%3:y=%4:w=%5:h=%6:color=white:t=fill,setsar=%7")
                              .arg(size.width())
                              .arg(size.height())
                              .arg((size.width() - box.width()) / 2)
                              .arg((size.height() - box.height()) / 2)
                              .arg(box.width())
                              .arg(box.height())
                              .arg(shape);
    return fixture::ReferenceFfmpeg(QStringList{"-f", "lavfi", "-i", graph} + codec + QStringList{Path(name)});
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    // NTSC DVD, 16:9: 720x480 shown as 854x480.
    QCOMPARE(MakeSource("dvd.mpg", {720, 480}, "32/27", {216, 256}, {"-c:v", "mpeg2video", "-q:v", "2"}),
             QString());
    // HDV: 1440x1080 shown as 1920x1080.
    QCOMPARE(MakeSource("hdv.ts", {1440, 1080}, "4/3", {360, 480},
                        {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}),
             QString());
    // PAL DV, 4:3: 720x576 shown as 768x576.
    QCOMPARE(MakeSource("pal.avi", {720, 576}, "16/15", {270, 288}, {"-c:v", "mpeg4", "-q:v", "2"}), QString());
    // With sound: the PSP's files must have both.
    const QStringList h264 = {"-f", "lavfi", "-i", "sine=duration=1", "-c:v", "libx264", "-preset", "ultrafast",
                              "-pix_fmt", "yuv420p", "-c:a", "aac"};
    // A phone held upright, 9:16.
    QCOMPARE(MakeSource("phone.mp4", {360, 640}, "1", {180, 180}, h264), QString());
    // The same shot stored sideways with a rotation flag (the tool writes
    // the flag only when it copies).
    QCOMPARE(MakeSource("sideways.mp4", {640, 360}, "1", {180, 180}, h264), QString());
    QCOMPARE(fixture::ReferenceFfmpeg(
                 {"-i", Path("sideways.mp4"), "-c", "copy", "-metadata:s:v", "rotate=90", Path("turned.mp4")}),
             QString());
    // A 2.4:1 film.
    QCOMPARE(MakeSource("film.mp4", {480, 200}, "1", {150, 150}, h264), QString());
  }

  void boxStaysSquare_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("frameSize");
    QTest::addColumn<int>("resizeMode");
    QTest::addColumn<double>("shownAspect");  // width to height of the whole output on screen
    using vc::rmCut, vc::rmFit, vc::rmStretch;
    QTest::newRow("DVD into MP4") << "dvd.mpg" << Mp4Profile << "" << int(rmStretch) << 16.0 / 9;
    QTest::newRow("DVD into H.265 MKV") << "dvd.mpg" << vc::FindProfile("mkv-h.265") << "" << int(rmStretch)
                                        << 16.0 / 9;
    QTest::newRow("HDV into MKV") << "hdv.ts" << MkvProfile << "" << int(rmStretch) << 16.0 / 9;
    QTest::newRow("PAL DV into AVI") << "pal.avi" << AviProfile << "" << int(rmStretch) << 4.0 / 3;
    QTest::newRow("DVD cut to 640x480") << "dvd.mpg" << Mp4Profile << "640x480" << int(rmCut) << 4.0 / 3;
    QTest::newRow("DVD fit into 640x480") << "dvd.mpg" << Mp4Profile << "640x480" << int(rmFit) << 4.0 / 3;
    QTest::newRow("PAL DV fit into 640x360") << "pal.avi" << Mp4Profile << "640x360" << int(rmFit) << 16.0 / 9;
    // The devices at Auto: a size of the source's shape where the device
    // plays any, else the listed size nearest it with bars (the whole
    // output then has the listed size's shape).
    const int iphone = vc::FindProfile("iphone-h.264"), ipod = vc::FindProfile("ipod-mpeg4");
    const int psp = vc::FindProfile("psp-h.264"), pspMpeg4 = vc::FindProfile("psp-mpeg4"), phone3gp = 0;
    QTest::newRow("phone into iPhone") << "phone.mp4" << iphone << "" << int(rmStretch) << 9.0 / 16;
    QTest::newRow("turned phone into iPhone") << "turned.mp4" << iphone << "" << int(rmStretch) << 9.0 / 16;
    QTest::newRow("film into iPod") << "film.mp4" << ipod << "" << int(rmStretch) << 2.4;
    QTest::newRow("PAL DV into iPhone") << "pal.avi" << iphone << "" << int(rmStretch) << 4.0 / 3;
    QTest::newRow("DVD into iPhone") << "dvd.mpg" << iphone << "" << int(rmStretch) << 16.0 / 9;
    QTest::newRow("phone into PSP") << "phone.mp4" << psp << "" << int(rmStretch) << 4.0 / 3;
    QTest::newRow("turned phone into PSP") << "turned.mp4" << psp << "" << int(rmStretch) << 4.0 / 3;
    QTest::newRow("film into PSP") << "film.mp4" << psp << "" << int(rmStretch) << 480.0 / 272;
    QTest::newRow("film into PSP MPEG-4") << "film.mp4" << pspMpeg4 << "" << int(rmStretch) << 368.0 / 208;
    QTest::newRow("phone into 3GP") << "phone.mp4" << phone3gp << "" << int(rmStretch) << 11.0 / 9;
    QTest::newRow("film into 3GP") << "film.mp4" << phone3gp << "" << int(rmStretch) << 11.0 / 9;
    QTest::newRow("PAL DV into 3GP") << "pal.avi" << phone3gp << "" << int(rmStretch) << 11.0 / 9;
    // The lossless archive keeps the stored pixels and their shape.
    QTest::newRow("PAL DV into lossless") << "pal.avi" << vc::FindProfile("mkv-ffv1") << "" << int(rmStretch)
                                          << 4.0 / 3;
    QTest::newRow("DVD into lossless") << "dvd.mpg" << vc::FindProfile("mkv-ffv1") << "" << int(rmStretch)
                                       << 16.0 / 9;
  }
  void boxStaysSquare() {
    QFETCH(QString, source);
    QFETCH(int, profile);
    QFETCH(QString, frameSize);
    QFETCH(int, resizeMode);
    QFETCH(double, shownAspect);
    vc::TCusOutputOptions record = fixture::ProbedRecord(Encoder, Path(source), Dir.path(), profile);
    QVERIFY(!record.FileName.isEmpty());
    record.FrameSize = frameSize;
    record.ResizeMode = resizeMode;
    vc::TBuildEnvironment environment;
    environment.TmpFolder = vc::WithTrailingSlash(Dir.path());
    QString output;
    QCOMPARE(fixture::ConvertOne(Encoder, record, environment, output), QString());

    const TShownPicture shown = Measure(output);
    QVERIFY2(shown.Box.isValid(), qPrintable(output));
    const double aspect = shown.Width * shown.PixelShape / shown.Height;
    const double box = shown.Box.width() * shown.PixelShape / shown.Box.height();
    qInfo("%s: %dx%d, pixels %.3f, shown %.3f; box %dx%d, shown %.3f", QTest::currentDataTag(), shown.Width,
          shown.Height, shown.PixelShape, aspect, shown.Box.width(), shown.Box.height(), box);
    QVERIFY2(qAbs(aspect / shownAspect - 1) < 0.01, qPrintable(QString::number(aspect)));
    // A few pixels of the box's blurred edge either way.
    QVERIFY2(qAbs(box - 1) < 0.04, qPrintable(QString::number(box)));
  }

  // The lossless archive stores the very pixels the source decodes to, at
  // their stored size and shape.
  void losslessKeepsTheStoredPixels_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("shape");
    QTest::newRow("PAL DV") << "pal.avi" << "16:15";
    QTest::newRow("DVD 16:9") << "dvd.mpg" << "32:27";
  }
  void losslessKeepsTheStoredPixels() {
    QFETCH(QString, source);
    QFETCH(QString, shape);
    vc::TCusOutputOptions record =
        fixture::ProbedRecord(Encoder, Path(source), Dir.path(), vc::FindProfile("mkv-ffv1"));
    QVERIFY(!record.FileName.isEmpty());
    vc::TBuildEnvironment environment;
    environment.TmpFolder = vc::WithTrailingSlash(Dir.path());
    QString output;
    QCOMPARE(fixture::ConvertOne(Encoder, record, environment, output), QString());
    const auto stream = [](const QString& file) {
      return QString::fromLatin1(Run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                 "stream=width,height,sample_aspect_ratio", "-of", "csv=p=0", file}))
          .trimmed();
    };
    QCOMPARE(stream(output).section(',', 0, 2), stream(Path(source)).section(',', 0, 2));
    QCOMPARE(stream(output).section(',', 2, 2), shape);
    // Every picture's checksum, in one pixel format.
    const auto sums = [](const QString& file) {
      QStringList lines;
      for (const QString& line : QString::fromLatin1(Run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v",
                                                                   "-pix_fmt", "yuv420p", "-f", "framemd5", "-"}))
                                     .split('\n'))
        if (!line.startsWith('#') && !line.isEmpty()) lines << line.section(',', 5).trimmed();
      return lines;
    };
    const QStringList original = sums(Path(source));
    QCOMPARE(original.size(), 25);
    QCOMPARE(sums(output), original);
  }

  // A watermark is laid on the picture as it is shown: a square mark in the
  // bottom right corner stays square and sits 10 pixels from both edges.
  void watermarkSitsOnTheShownPicture() {
    QImage mark(40, 40, QImage::Format_ARGB32);
    mark.fill(Qt::white);
    QVERIFY(mark.save(Path("mark.png")));
    vc::TCusOutputOptions record = fixture::ProbedRecord(Encoder, Path("dvd.mpg"), Dir.path(), Mp4Profile);
    QVERIFY(!record.FileName.isEmpty());
    record.WatermarkActive = true;
    record.WatermarkFile = Path("mark.png");
    record.WatermarkScale = 1.0;
    record.WatermarkPosition = 8;  // right, bottom
    record.WatermarkMarginX = record.WatermarkMarginY = 10;
    // What the window stores for the task.
    vc::TWatermarkPlacement placement;
    placement.Active = true;
    const QSize shown = vc::UprightSourceSize(record);
    placement.SourceWidth = shown.width();
    placement.SourceHeight = shown.height();
    placement.PictureWidth = placement.PictureHeight = 40;
    placement.Position = 8;
    placement.MarginX = placement.MarginY = 10;
    const QPoint offset = vc::ComputeWatermarkOffset(placement);
    record.WatermarkX = offset.x();
    record.WatermarkY = offset.y();
    vc::TBuildEnvironment environment;
    environment.TmpFolder = vc::WithTrailingSlash(Dir.path());
    QString output;
    QCOMPARE(fixture::ConvertOne(Encoder, record, environment, output), QString());

    // The source's own box ends at x 555 of 854: the right quarter holds the mark alone.
    const QByteArray gray =
        Run("ffmpeg", {"-v", "error", "-i", output, "-frames:v", "1", "-vf", "crop=214:480:640:0", "-f", "rawvideo",
                       "-pix_fmt", "gray", "-"});
    QCOMPARE(gray.size(), 214 * 480);
    const QRect box = BrightBox(gray, 214, 480);
    const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
    qInfo("mark at x %d..%d, y %d..%d of 854x480", 640 + left, 640 + right, top, bottom);
    QVERIFY(box.isValid());
    QVERIFY2(qAbs(640 + right - (854 - 10 - 1)) <= 2 && qAbs(bottom - (480 - 10 - 1)) <= 2, "not in the corner");
    QVERIFY2(qAbs(right - left + 1 - 40) <= 2 && qAbs(bottom - top + 1 - 40) <= 2, "not square");
  }
};

QTEST_MAIN(PixelShapeTest)
#include "pixel_shape_test.moc"
