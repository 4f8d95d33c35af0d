/*
 * Tests CheckTaskOutput and ExpectedOutputDuration against files made on disk. initTestCase builds
 * four complete four-second sources with the reference tools, an empty file, a text file named as
 * video, and truncated copies of the good files. outputs pairs each file with an expected duration
 * in microseconds and checks the verdict; a failure must give a reason that contains the row's
 * word and the file's path. expectedDuration checks that a cut shortens the expected length only
 * while both cut flags are set.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "batch/output_check.h"
#include "engine/encoder.h"
#include "core/media_fixture.h"

class OutputCheckTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;  // loads the libraries the decoder needs

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

  // The first bytes of a good file, as a crash or a full disk leaves it.
  void Truncate(const QString& from, const QString& to, double part) {
    QFile in(from);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QFile out(to);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(int(bytes.size() * part)));
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    QCOMPARE(fixture::MakeSource(Path("good.mp4"), 4), QString());
    QCOMPARE(fixture::MakeSource(Path("good.mkv"), 4), QString());
    // MPEG-1 video with MP2 sound gives a plain program stream, a third container kind besides MP4
    // and Matroska.
    QCOMPARE(fixture::MakeSource(Path("good.mpg"), 4, 320, 240, {"-c:v", "mpeg1video", "-c:a", "mp2"}), QString());
    // A sound-only source, so the check is also tried on a file without any video stream.
    QCOMPARE(fixture::VideoEncode({"-f", "lavfi", "-i", "sine=duration=4:sample_rate=44100", "-c:a", "libmp3lame",
                                   Path("good.mp3")}),
             QString());
    QFile empty(Path("empty.mp4"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(Path("text.avi"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("this is not a video at all\n");
    text.close();
    // MP4 is cut at half and the others at 0.3, each keeping a readable start without the rest.
    Truncate(Path("good.mp4"), Path("cut.mp4"), 0.5);
    Truncate(Path("good.mkv"), Path("cut.mkv"), 0.3);
    Truncate(Path("good.mpg"), Path("cut.mpg"), 0.3);
    Truncate(Path("good.mp3"), Path("cut.mp3"), 0.3);
  }

  void outputs_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("reason");
    QTest::newRow("complete mp4") << "good.mp4" << qint64(4'000'000) << true << "";
    QTest::newRow("complete mkv") << "good.mkv" << qint64(4'000'000) << true << "";
    QTest::newRow("complete mp3") << "good.mp3" << qint64(4'000'000) << true << "";
    // An expected length of -1 stands for an unknown length; a complete file then passes with no
    // duration comparison.
    QTest::newRow("length unknown") << "good.mkv" << qint64(-1) << true << "";
    // Half a second more than the file's four seconds still passes, so the check allows some
    // slack.
    QTest::newRow("within rounding") << "good.mp4" << qint64(4'500'000) << true << "";
    QTest::newRow("missing") << "none.mp4" << qint64(4'000'000) << false << "missing";
    QTest::newRow("empty") << "empty.mp4" << qint64(4'000'000) << false << "empty";
    QTest::newRow("not media") << "text.avi" << qint64(4'000'000) << false << "cannot be read";
    // The reason word is empty because any non-empty reason contains "", so only the failure and
    // the path are checked for a half MP4.
    QTest::newRow("truncated mp4") << "cut.mp4" << qint64(4'000'000) << false << "";
    QTest::newRow("truncated mkv") << "cut.mkv" << qint64(4'000'000) << false << "shorter";
    QTest::newRow("truncated mpg") << "cut.mpg" << qint64(4'000'000) << false << "shorter";
    QTest::newRow("truncated mp3") << "cut.mp3" << qint64(4'000'000) << false << "shorter";
    // A complete 4 s file judged against 10 s fails as shorter, the same reason a truncated file
    // gives.
    QTest::newRow("shorter than asked") << "good.mkv" << qint64(10'000'000) << false << "shorter";
  }
  void outputs() {
    QFETCH(QString, file);
    QFETCH(qint64, expected);
    QFETCH(bool, ok);
    QFETCH(QString, reason);
    const vc::TOutputCheck check = vc::CheckTaskOutput(Path(file), expected);
    QVERIFY2(check.Ok == ok, qPrintable(check.Reason));
    if (!ok) {
      QVERIFY(!check.Reason.isEmpty());
      QVERIFY2(check.Reason.contains(reason), qPrintable(check.Reason));
      // Every failure reason names the full path of the file, so a user can find the bad output.
      QVERIFY(check.Reason.contains(Path(file)));
    }
  }

  void expectedDuration() {
    vc::TCusOutputOptions r;
    r.SrcDuration = 9'000'000;
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(9'000'000));
    r.CutEnabled = r.CutChecked = true;
    r.ClipStart = 1'000'000;
    r.ClipEnd = 3'500'000;
    // With both flags set the expectation is ClipEnd minus ClipStart: 3 500 000 − 1 000 000 = 2
    // 500 000.
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(2'500'000));
    // Clearing CutChecked alone brings back the full source length, so CutEnabled by itself does
    // not cut.
    r.CutChecked = false;
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(9'000'000));
  }
};

QTEST_GUILESS_MAIN(OutputCheckTest)
#include "output_check_test.moc"
