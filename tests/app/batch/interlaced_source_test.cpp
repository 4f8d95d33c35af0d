// Sources stored as two interlaced fields (TV, DVD, HDV) come out as whole
// pictures: each field of the source shows the moving picture at another
// moment, so a frame made of both combs on every moving edge. The reference
// decoder's field detector (idet) reads the outputs.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "batch/batch_fixture.h"
#include "core/conversion_fixture.h"
#include "core/profile_names.h"

namespace {

struct TFieldCount {
  int Interlaced = 0, Progressive = 0;
};

// What idet's multi-frame detection finds in the file's pictures.
TFieldCount CountFields(const QString& file) {
  QProcess process;
  process.start("ffmpeg", {"-nostdin", "-hide_banner", "-i", file, "-vf", "idet", "-an", "-f", "null", "-"});
  process.waitForFinished(120000);
  const QString text = QString::fromLocal8Bit(process.readAllStandardError());
  const QRegularExpressionMatch match = QRegularExpression(
      "Multi frame detection: TFF:\\s*(\\d+) BFF:\\s*(\\d+) Progressive:\\s*(\\d+)").match(text);
  TFieldCount count;
  if (match.hasMatch()) {
    count.Interlaced = match.captured(1).toInt() + match.captured(2).toInt();
    count.Progressive = match.captured(3).toInt();
  }
  return count;
}

}  // namespace

class InterlacedSourceTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    // 50 moments a second woven into 25 frames, top field first, as a PAL
    // camera or a DVD stores them.
    const QStringList woven = {"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=50:duration=2,interlace=scan=tff",
                               "-flags", "+ilme+ildct", "-top", "1"};
    QCOMPARE(fixture::ReferenceFfmpeg(woven + QStringList{"-c:v", "mpeg2video", "-q:v", "2", Path("tv.mpg")}),
             QString());
    QCOMPARE(fixture::ReferenceFfmpeg(woven + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-crf", "10",
                                                          "-pix_fmt", "yuv420p", Path("camera.mts")}),
             QString());
    // The same source stored whole: it stays as it is.
    QCOMPARE(fixture::ReferenceFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=720x576:rate=25:duration=2", "-c:v",
                                       "mpeg2video", "-q:v", "2", Path("whole.mpg")}),
             QString());
    const TFieldCount source = CountFields(Path("tv.mpg"));
    QVERIFY2(source.Interlaced > 3 * source.Progressive,
             qPrintable(QString("%1 %2").arg(source.Interlaced).arg(source.Progressive)));
  }

  void fieldsBecomeWholePictures_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<bool>("interlaced");  // the probe's finding, and what the output keeps
    QTest::newRow("DVD-like MPEG-2 into MP4") << "tv.mpg" << "mp4" << false;
    QTest::newRow("camera H.264 into H.265 MKV") << "camera.mts" << "mkv-h.265" << false;
    QTest::newRow("DVD-like MPEG-2 into AVI") << "tv.mpg" << "avi" << false;
    QTest::newRow("the lossless archive keeps the fields") << "tv.mpg" << "mkv-ffv1" << true;
  }
  void fieldsBecomeWholePictures() {
    QFETCH(QString, source);
    QFETCH(QString, profile);
    QFETCH(bool, interlaced);
    vc::TCusOutputOptions record = fixture::ProbedRecord(Encoder, Path(source), Dir.path(), vc::FindProfile(profile));
    QVERIFY(!record.FileName.isEmpty());
    QVERIFY(record.SrcInterlaced);
    vc::TBuildEnvironment environment;
    environment.TmpFolder = vc::WithTrailingSlash(Dir.path());
    QString output;
    QCOMPARE(fixture::ConvertOne(Encoder, record, environment, output), QString());
    const TFieldCount fields = CountFields(output);
    qInfo("%s: %d combed, %d whole", QTest::currentDataTag(), fields.Interlaced, fields.Progressive);
    if (interlaced)
      QVERIFY(fields.Interlaced > 3 * fields.Progressive);
    else
      QVERIFY(fields.Progressive > 10 * fields.Interlaced);
    // Same length, same rate: one picture per source frame.
    QCOMPARE(fixture::Probe(output).FrameRate, QString("25/1"));
  }

  void wholePicturesAreLeftAlone() {
    vc::TCusOutputOptions record = fixture::ProbedRecord(Encoder, Path("whole.mpg"), Dir.path(), vc::FindProfile("mp4"));
    QVERIFY(!record.FileName.isEmpty());
    QVERIFY(!record.SrcInterlaced);
    vc::TBuildEnvironment environment;
    QVERIFY(!QString::fromStdString(vc::BuildOutputOptions(record, environment).Options).contains("bwdif"));
  }
};

QTEST_GUILESS_MAIN(InterlacedSourceTest)
#include "interlaced_source_test.moc"
