// Clips marked in the window and converted by the batch: the output covers
// the clip and begins with the picture the preview showed (output-side seek),
// or with the key frame before the start (input-side seek).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "clip/clip_controller.h"
#include "core/argument_builder.h"
#include "core/bitmap_image.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "preview/source_preview.h"
#include "progress/frm_press.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "tasks/task_list.h"
#include "window/main_window.h"
#include "answering_prompts.h"
#include "test_window_places.h"
#include "user_edits.h"

using namespace vc;

namespace {

constexpr qint64 Sec = 1'000'000;
constexpr qint64 Frame = 100'000;  // the source runs at 10 pictures a second
// The output is encoded again at the profile's modest automatic bit rate.
constexpr double MinPsnr = 25;

QString EncoderProgram() {
  return QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath(QStringLiteral("cli/video-encode"));
}

// Peak signal-to-noise ratio of two same-sized pictures over R, G and B.
double Psnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const double dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                   db = qBlue(p[col]) - qBlue(q[col]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  const double mse = sum / (3.0 * x.width() * x.height());
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QImage Picture(engine::TFFDecoder& decoder) {
  engine::TBitmap bitmap;
  if (!decoder.CopyToBitmap(bitmap)) return {};
  return BitmapImage(bitmap).copy();
}

// The source picture at time t (from the file's start, as the window
// counts), decoded forward from the key frame before it.
QImage SourcePictureAt(const QString& file, qint64 t) {
  engine::TFFDecoder decoder;
  decoder.SetTimesFromFileStart(true);
  if (!decoder.OpenFile(file.toStdString())) return {};
  if (!decoder.Seek(engine::sfBackward, t) || !decoder.Decode(-1)) return {};
  while (decoder.FramePTS() < t)
    if (!decoder.Decode(-1)) return {};
  return decoder.FramePTS() == t ? Picture(decoder) : QImage();
}

struct TOutputPictures {
  QImage First, Last;
  qint64 FirstPTS = 0, LastPTS = 0;
  int Count = 0;
  qint64 FrameDuration = 0;  // µs between pictures
};

TOutputPictures ReadOutput(const QString& file) {
  TOutputPictures out;
  engine::TFFDecoder decoder;
  if (!decoder.OpenFile(file.toStdString())) return out;
  while (decoder.Decode(-1)) {
    if (out.Count++ == 0) {
      out.First = Picture(decoder);
      out.FirstPTS = decoder.FramePTS();
    }
    out.LastPTS = decoder.FramePTS();
  }
  // The spacing of the pictures (the stream's declared rate may differ).
  if (out.Count > 1) out.FrameDuration = (out.LastPTS - out.FirstPTS) / (out.Count - 1);
  // The last picture once more, by an accurate seek to its time.
  if (out.Count > 0) {
    decoder.Seek(engine::sfBackward, out.LastPTS);
    while (decoder.Decode(-1) && decoder.FramePTS() < out.LastPTS) {
    }
    if (decoder.FramePTS() == out.LastPTS) out.Last = Picture(decoder);
  }
  return out;
}

}  // namespace

class ClipConversionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TQtMainThreadBridge> FBridge;
  QTemporaryDir FMedia;
  QString FSource;  // 4 minutes, 160x120 at 10 pictures a second, a key frame every 2 s
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<TAnsweringPrompts> FPrompts;
  std::unique_ptr<TMainWindow> FWindow;

  TSourcePreview& Preview() { return FWindow->Preview(); }
  TOutputPanel& Output() { return FWindow->OutputPanel(); }

  // The track bar moved to time t (a seek to the key frame there), then
  // single steps forward to t + steps pictures.
  void MoveTo(qint64 t, int steps = 0) {
    QSlider* track = FWindow->SourcePanel().TrackBarPlay;
    track->setValue(int(std::llround(double(t) / double(Preview().SourceDuration()) * track->maximum())));
    Preview().FlushTrackChange();
    // Steps queue behind the seek on the preview's thread.
    for (int i = 0; i < steps; ++i) FWindow->SourcePanel().BtnNextFrame->click();
    Settle();
  }

  // The preview's thread has shown what was asked of it.
  void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!Preview().Busy(), 60000); }

  void Click(QPushButton* button) {
    button->click();
    Settle();
  }

  QImage Shown() { return Preview().ShownImage().copy(); }

  // Converts the one task; the output file.
  QString Convert() {
    Output().BtnSave->click();
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(!FWindow->FFEncoderDo().Working(), 240000);
      QVERIFY(TFrmPress::Instance());
      QTRY_COMPARE(TFrmPress::Instance()->BtnCancel->text(), Messages().MS_Close);
    }();
    const QFileInfoList outputs = QDir(FHome->filePath("out")).entryInfoList(QDir::Files);
    return outputs.size() == 1 ? outputs.first().filePath() : QString();
  }

  // The source picture around t that out matches best, as an offset in
  // pictures; psnr is its figure, margin how far ahead of the next best it is.
  int BestMatch(const QImage& out, qint64 t, double& psnr, double& margin) {
    return BestMatchIn(FSource, out, t, psnr, margin);
  }
  static int BestMatchIn(const QString& source, const QImage& out, qint64 t, double& psnr, double& margin) {
    int best = 0;
    psnr = -1;
    double second = -1;
    for (int k = -3; k <= 3; ++k) {
      const double value = Psnr(out, SourcePictureAt(source, t + k * Frame));
      if (value > psnr) {
        second = psnr;
        psnr = value;
        best = k;
      } else if (value > second) {
        second = value;
      }
    }
    margin = psnr - second;
    return best;
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    FBridge = std::make_unique<TQtMainThreadBridge>();
    QVERIFY(FMedia.isValid());
    FSource = FMedia.filePath(QStringLiteral("four-minutes.mp4"));
    QProcess encode;
    encode.setProcessChannelMode(QProcess::MergedChannels);
    encode.start(EncoderProgram(), {"-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=240",
                                    "-vf", "gblur=sigma=1", "-c:v", "mpeg4", "-q:v", "2", "-g", "20", FSource});
    QVERIFY(encode.waitForFinished(240000));
    QVERIFY2(encode.exitCode() == 0, encode.readAll().constData());
  }

  void init() {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    QDir(FHome->path()).mkpath(QStringLiteral("out"));
    FPrompts = std::make_unique<TAnsweringPrompts>();
    TMainWindowPlaces places = TestWindowPlaces(FHome->path());
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    Type(Output().EditPath, FHome->filePath(QStringLiteral("out")) + QLatin1Char('/'));
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    if (QByteArray(QTest::currentTestFunction()).startsWith("late_video")) return;  // adds its own
    AddSource(FSource);
    QCOMPARE(Preview().SourceDuration(), 240 * Sec);
  }

  void AddSource(const QString& file) {
    FPrompts->FilesToOpen = {file};
    FWindow->SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 60000);
    Settle();
    QVERIFY(FWindow->CurrentItem());
    Preview().PM_OutputVideoClick(TSourcePreview::pmSource);
    QVERIFY(Output().CheckBoxCut->isEnabled());
    Output().CheckBoxCut->click();
  }

  void cleanup() {
    if (TFrmPress* progress = TFrmPress::Instance()) delete progress;
    FWindow.reset();
    FPrompts.reset();
    FHome.reset();
  }

  void cleanupTestCase() { FBridge.reset(); }

  void output_side_seek_starts_at_the_shown_picture() {
    MoveTo(90 * Sec);
    QCOMPARE(Preview().CurrentPTS(), 90 * Sec);
    Click(Output().BtnSetEnd);
    MoveTo(30 * Sec);
    QCOMPARE(Preview().CurrentPTS(), 30 * Sec);
    const QImage atStart = Shown();
    Click(Output().BtnSetStart);
    QCOMPARE(FWindow->Clip().Clip().ClipStart, 30 * Sec);
    QCOMPARE(FWindow->Clip().Clip().ClipEnd, 90 * Sec);
    QCOMPARE(FWindow->CurrentItem()->text(TSourcePanel::ColClipTime), QString("00:01:00.000"));
    if (qEnvironmentVariableIsSet("VC_SCREENSHOT_DIR")) {
      MoveTo(60 * Sec);  // the handle inside the marked clip
      FWindow->grab().save(QDir(qEnvironmentVariable("VC_SCREENSHOT_DIR")).filePath("clip-marked.png"));
      MoveTo(30 * Sec);
    }
    FWindow->StoreCurrentTask();
    QVERIFY(UseOutputSeek(FWindow->CurrentRecord()));

    const QString file = Convert();
    QVERIFY2(!file.isEmpty(), "no single output");
    const TOutputPictures out = ReadOutput(file);
    const qint64 length = out.LastPTS - out.FirstPTS + out.FrameDuration;
    qInfo("output-side clip: %d pictures, %.3f s, frame %.3f s", out.Count, length / 1e6,
          out.FrameDuration / 1e6);
    QVERIFY2(std::llabs(length - 60 * Sec) <= out.FrameDuration, qPrintable(QString::number(length)));
    double psnr = 0, margin = 0;
    const int offset = BestMatch(out.First, 30 * Sec, psnr, margin);
    qInfo("first picture: best match %+d pictures from the clip start, %.1f dB (%.1f dB ahead of the "
          "next best); against the preview %.1f dB",
          offset, psnr, margin, Psnr(out.First, atStart));
    QCOMPARE(offset, 0);
    QVERIFY(margin >= 5);
    QVERIFY(Psnr(out.First, atStart) >= MinPsnr);
    QCOMPARE(Psnr(atStart, SourcePictureAt(FSource, 30 * Sec)), 99.0);  // the preview showed 30 s
  }

  void input_side_seek_starts_at_the_key_frame() {
    MoveTo(184 * Sec, 15);
    QCOMPARE(Preview().CurrentPTS(), 185'500'000);
    const QImage atEnd = Shown();
    Click(Output().BtnSetEnd);
    MoveTo(124 * Sec, 15);
    QCOMPARE(Preview().CurrentPTS(), 125'500'000);
    const QImage atStart = Shown();
    Click(Output().BtnSetStart);
    const TClipState& clip = FWindow->Clip().Clip();
    QCOMPARE(clip.ClipStart, 125'500'000);
    QCOMPARE(clip.ClipSeek, 124 * Sec);  // the key frame at or before the start
    QCOMPARE(clip.ClipEnd, 185'500'000);
    QCOMPARE(Preview().CurrentPTS(), 125'500'000);  // still on the start picture
    QCOMPARE(Psnr(Shown(), atStart), 99.0);
    FWindow->StoreCurrentTask();
    QVERIFY(!UseOutputSeek(FWindow->CurrentRecord()));

    const QString file = Convert();
    QVERIFY2(!file.isEmpty(), "no single output");
    const TOutputPictures out = ReadOutput(file);
    const qint64 length = out.LastPTS - out.FirstPTS + out.FrameDuration;
    qInfo("input-side clip: %d pictures, %.3f s, frame %.3f s", out.Count, length / 1e6,
          out.FrameDuration / 1e6);
    // From the key frame to the clip end.
    QVERIFY2(std::llabs(length - (185'500'000 - 124 * Sec)) <= out.FrameDuration,
             qPrintable(QString::number(length)));
    double psnr = 0, margin = 0;
    const int first = BestMatch(out.First, 124 * Sec, psnr, margin);
    qInfo("first picture: best match %+d pictures from the key frame, %.1f dB (%.1f dB ahead)", first,
          psnr, margin);
    QCOMPARE(first, 0);
    QVERIFY(margin >= 5);
    QVERIFY(psnr >= MinPsnr);
    // The last picture is the one before the preview's picture at the clip
    // end, which the clip's length leaves out.
    const int last = BestMatch(out.Last, 185'500'000, psnr, margin);
    qInfo("last picture: best match %+d pictures from the clip end, %.1f dB (%.1f dB ahead); against "
          "the preview at the end %.1f dB",
          last, psnr, margin, Psnr(out.Last, atEnd));
    QVERIFY2(last == -1 || last == 0, qPrintable(QString::number(last)));
    QVERIFY(margin >= 5);
    QVERIFY(psnr >= MinPsnr);
  }

  // Sources whose video starts 1 s or 10 s after the file (and its audio):
  // the times the window shows count from the file's start, as the
  // converter's -ss does, so the output begins with the marked picture
  // (output side) or the key frame marked before it (input side).
  void late_video_starts_at_the_marked_picture_data() {
    QTest::addColumn<int>("lateSeconds");
    QTest::addColumn<bool>("outputSide");
    QTest::newRow("1 s, output side") << 1 << true;
    QTest::newRow("1 s, input side") << 1 << false;
    QTest::newRow("10 s, output side") << 10 << true;
    QTest::newRow("10 s, input side") << 10 << false;
  }
  void late_video_starts_at_the_marked_picture() {
    QFETCH(int, lateSeconds);
    QFETCH(bool, outputSide);
    // 80 s of video: an input-side seek needs a start after a minute.
    const QString source = FMedia.filePath(QStringLiteral("late%1.mkv").arg(lateSeconds));
    if (!QFileInfo::exists(source)) {
      QProcess make;
      make.setProcessChannelMode(QProcess::MergedChannels);
      make.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(lateSeconds + 80),
                  "-itsoffset", QString::number(lateSeconds), "-f", "lavfi", "-i",
                  "testsrc2=size=160x120:rate=10:duration=80", "-map", "1:v", "-map", "0:a", "-vf", "gblur=sigma=1",
                  "-c:v", "mpeg4", "-q:v", "2", "-g", "20", "-c:a", "aac", source});
      QVERIFY(make.waitForFinished(240000));
      QVERIFY2(make.exitCode() == 0, make.readAll().constData());
    }
    AddSource(source);
    // The first picture is shown at the video's start in the file.
    QVERIFY2(std::llabs(Preview().CurrentPTS() - lateSeconds * Sec) < 100'000,
             qPrintable(QString::number(Preview().CurrentPTS())));

    const qint64 at = (outputSide ? 30 : 64) * Sec + lateSeconds * Sec;
    MoveTo(at + 20 * Sec, 3);
    Click(Output().BtnSetEnd);
    MoveTo(at, 5);
    const QImage atStart = Shown();
    const qint64 start = Preview().CurrentPTS();
    Click(Output().BtnSetStart);
    const TClipState& clip = FWindow->Clip().Clip();
    QCOMPARE(clip.ClipStart, start);
    QVERIFY(clip.ClipSeek < start && start - clip.ClipSeek <= 2 * Sec);
    QCOMPARE(Psnr(atStart, SourcePictureAt(source, start)), 99.0);
    FWindow->StoreCurrentTask();
    QCOMPARE(UseOutputSeek(FWindow->CurrentRecord()), outputSide);
    // The key frame the input side starts at, as the window shows it.
    const QImage atSeek = SourcePictureAt(source, clip.ClipSeek);
    QVERIFY(!atSeek.isNull());

    const QString file = Convert();
    QVERIFY2(!file.isEmpty(), "no single output");
    const TOutputPictures out = ReadOutput(file);
    const qint64 first = outputSide ? start : clip.ClipSeek;
    double psnr = 0, margin = 0;
    const int offset = BestMatchIn(source, out.First, first, psnr, margin);
    qInfo("video %d s late, %s side: clip %.3f-%.3f s (seek %.3f s); first output picture %+d pictures from "
          "the marked one, %.1f dB (%.1f dB ahead)",
          lateSeconds, outputSide ? "output" : "input", clip.ClipStart / 1e6, clip.ClipEnd / 1e6,
          clip.ClipSeek / 1e6, offset, psnr, margin);
    QCOMPARE(offset, 0);
    QVERIFY(margin >= 5);
    QVERIFY(Psnr(out.First, outputSide ? atStart : atSeek) >= MinPsnr);
  }
};

QTEST_MAIN(ClipConversionTest)
#include "clip_conversion_test.moc"
