// The source preview of the main window over generated sources: the track
// bar's range, single steps forward and back against the decoder's own
// forward sequence, the arrow keys, key-frame steps, seeks that fail, merged
// track moves, the preview mode, and sources that never reach the preview.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <thread>
#include <memory>
#include <vector>

#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "core/time_text.h"
#include "core/track_range.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "preview/preview_decoder.h"
#include "preview/source_preview.h"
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

QString Encoder() {
  return QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath(QStringLiteral("cli/video-encode"));
}

// Runs video-encode over a lavfi graph; "" when it worked, else its output.
QString Generate(const QString& graph, const QStringList& outputOptions, const QString& path) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(Encoder(), QStringList{"-y", "-f", "lavfi", "-i", graph} + outputOptions +
                               QStringList{path});
  if (!process.waitForFinished(180000)) return QStringLiteral("video-encode did not finish");
  if (process.exitCode() != 0 || QFileInfo(path).size() == 0)
    return QString::fromLocal8Bit(process.readAll());
  return {};
}

QByteArray PixelsHash(const engine::TBitmap& bitmap) {
  return QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(bitmap.Bits()), qsizetype(bitmap.SizeInBytes())),
      QCryptographicHash::Sha1);
}

// The same bytes seen through the image the preview holds.
QByteArray PixelsHash(const QImage& image) {
  return QCryptographicHash::hash(
      QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()),
      QCryptographicHash::Sha1);
}

struct TPicture {
  int64_t PTS = 0;
  bool Key = false;
  QByteArray Pixels;
};

// The decoder's forward sequence from the start: what stepping must show.
std::vector<TPicture> ForwardSequence(const QString& file, int count) {
  std::vector<TPicture> pictures;
  engine::TFFDecoder decoder;
  decoder.SetTimesFromFileStart(true);  // the window's time line
  if (!decoder.OpenFile(file.toStdString())) return pictures;
  engine::TBitmap bitmap;
  while (int(pictures.size()) < count && decoder.Decode(-1)) {
    decoder.CopyToBitmap(bitmap);
    pictures.push_back({decoder.FramePTS(), decoder.KeyFrame(), PixelsHash(bitmap)});
  }
  return pictures;
}

}  // namespace

class SourcePreviewTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TQtMainThreadBridge> FBridge;
  QTemporaryDir FMedia;
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<TAnsweringPrompts> FPrompts;
  std::unique_ptr<TMainWindow> FWindow;

  QString Media(const QString& name) const { return FMedia.filePath(name); }
  TSourcePanel& Source() const { return FWindow->SourcePanel(); }
  TSourcePreview& Preview() const { return FWindow->Preview(); }
  QSlider* Track() const { return Source().TrackBarPlay; }

  void Add(const QStringList& files) {
    FPrompts->FilesToOpen = files;
    Source().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 60000);
    Settle();
  }

  // The preview's thread has shown what was asked of it.
  void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!Preview().Busy() && !Preview().TrackChangePending(), 60000); }

  // The picture the preview holds, as the forward sequence records it.
  TPicture Shown() const {
    return {Preview().CurrentPTS(), false, PixelsHash(Preview().SourceImage())};
  }

  void MoveTrack(int position) {
    Track()->setValue(position);
    Preview().FlushTrackChange();
    Settle();
  }

  void Click(QAbstractButton* button) {
    button->click();
    Settle();
  }

  void Select(int row) {
    QTreeWidget* list = Source().ListViewFiles;
    list->setCurrentItem(list->topLevelItem(row));
    list->topLevelItem(row)->setSelected(true);
    Settle();
  }

  static void Same(const TPicture& shown, const TPicture& expected, const char* what, int index) {
    const QByteArray where = QByteArray(what) + " picture " + QByteArray::number(index);
    QVERIFY2(shown.PTS == expected.PTS,
             (where + ": time " + QByteArray::number(shown.PTS) + " instead of " +
              QByteArray::number(expected.PTS))
                 .constData());
    QVERIFY2(shown.Pixels == expected.Pixels, (where + ": other pixels").constData());
  }

  void EmptyPreview() {
    QVERIFY(Source().PanelViewBk->isHidden());
    QVERIFY(Preview().ShownImage().isNull());
    QVERIFY(Preview().SourceImage().isNull());
    QVERIFY(!Track()->isEnabled());
    QVERIFY(!Source().BtnNextFrame->isEnabled());
    QVERIFY(!Source().BtnPrvKeyFrame->isEnabled());
    QVERIFY(!Source().BtnNextKeyFrame->isEnabled());
    QCOMPARE(Source().LabelVideoSize->text(), QStringLiteral("N/A"));
    QCOMPARE(Source().LabelPTS->text(), QStringLiteral("00:00:00.000"));
    QCOMPARE(Preview().SourceDuration(), int64_t(0));
    QCOMPARE(Preview().TrackRange(), int64_t(0));
    QCOMPARE(Preview().FirstPTS(), TSourcePreview::UnsetPTS);
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    FBridge = std::make_unique<TQtMainThreadBridge>();
    QVERIFY(FMedia.isValid());
    const QString picture = QStringLiteral("testsrc2=size=320x240:rate=25:duration=6");
    QString failure;
    // H.264 with B-frames and a key frame every 2 s.
    failure = Generate(picture,
                       {"-c:v", "libx264", "-preset", "veryfast", "-bf", "2", "-g", "50",
                        "-keyint_min", "50", "-sc_threshold", "0", "-pix_fmt", "yuv420p"},
                       Media("h264.mp4"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = Generate(picture, {"-c:v", "mpeg4", "-g", "25", "-q:v", "4"}, Media("mpeg4.avi"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Pictures dropped unevenly: the stamps keep their gaps.
    failure = Generate(picture + ",select='not(between(n\\,20\\,29))*not(eq(mod(n\\,7)\\,3))'",
                       {"-vsync", "vfr", "-c:v", "mpeg4", "-g", "30", "-q:v", "4"},
                       Media("vfr.mkv"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = Generate(picture, {"-c:v", "mpeg2video", "-g", "15", "-q:v", "4", "-f", "mpegts"},
                       Media("mpeg2.ts"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Stored 240 pixels wide, each pixel 4:3 wide: shown 320x240, like a DVD.
    failure = Generate(QStringLiteral("testsrc2=size=240x240:rate=25:duration=2,setsar=4/3"),
                       {"-c:v", "mpeg2video", "-q:v", "4"}, Media("wide_pixels.mpg"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    failure = Generate(QStringLiteral("sine=frequency=440:duration=3"), {"-c:a", "mp2"},
                       Media("tone.mka"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QImage still(64, 48, QImage::Format_RGB32);
    still.fill(Qt::darkGreen);
    QVERIFY(still.save(Media("still.png")));
  }

  void init() {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    FPrompts = std::make_unique<TAnsweringPrompts>();
    TMainWindowPlaces places = TestWindowPlaces(FHome->path());
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    QVERIFY(FWindow->EnsureLibrariesLoaded());
  }

  void cleanup() {
    FWindow.reset();
    FPrompts.reset();
    FHome.reset();
  }

  void cleanupTestCase() { FBridge.reset(); }

  void trackRangeAndPageSize_data() {
    QTest::addColumn<bool>("perPicture");
    QTest::addColumn<qint64>("streamUs");
    QTest::addColumn<qint64>("fileUs");
    QTest::addColumn<int>("rateNum");
    QTest::addColumn<int>("rateDen");
    QTest::addColumn<qint64>("range");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("page");
    QTest::newRow("10 min at 25 fps") << true << qint64(600000000) << qint64(600100000) << 25 << 1
                                      << qint64(15000) << 15000 << 750;
    QTest::newRow("30 min capped") << true << qint64(1800000000) << qint64(0) << 25 << 1
                                   << qint64(45000) << 32767 << 1638;
    QTest::newRow("stream duration unknown") << true << qint64(-1) << qint64(10000000) << 30000
                                             << 1001 << qint64(300) << 300 << 15;
    QTest::newRow("no frame rate: tenths") << true << qint64(5000000) << qint64(7340000) << 0 << 0
                                           << qint64(73) << 73 << 5;
    QTest::newRow("audio: tenths") << false << qint64(-1) << qint64(600000) << 25 << 1
                                   << qint64(6) << 6 << 2;
    QTest::newRow("100 steps") << true << qint64(4000000) << qint64(0) << 25 << 1 << qint64(100)
                               << 100 << 5;
  }
  void trackRangeAndPageSize() {
    QFETCH(bool, perPicture);
    QFETCH(qint64, streamUs);
    QFETCH(qint64, fileUs);
    QFETCH(int, rateNum);
    QFETCH(int, rateDen);
    QFETCH(qint64, range);
    QFETCH(int, maximum);
    QFETCH(int, page);
    QCOMPARE(TrackRangeOf(perPicture, streamUs, fileUs, rateNum, rateDen), range);
    QCOMPARE(TrackMaximumOf(range), maximum);
    QCOMPARE(TrackPageSizeOf(maximum), page);
  }

  // Long sources through the window: the range comes from the file itself.
  void longSourcesOnTheTrackBar_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<qint64>("range");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("page");
    QTest::newRow("10 minutes") << 600 << qint64(15000) << 15000 << 750;
    QTest::newRow("30 minutes") << 1800 << qint64(45000) << 32767 << 1638;
  }
  void longSourcesOnTheTrackBar() {
    QFETCH(int, seconds);
    QFETCH(qint64, range);
    QFETCH(int, maximum);
    QFETCH(int, page);
    const QString path = FHome->filePath(QStringLiteral("long.mp4"));
    const QString failure =
        Generate(QStringLiteral("color=c=gray:size=16x16:rate=25:duration=%1").arg(seconds),
                 {"-c:v", "mpeg4", "-g", "600"}, path);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    Add({path});
    QCOMPARE(Preview().TrackRange(), range);
    QCOMPARE(Track()->maximum(), maximum);
    QCOMPARE(Track()->pageStep(), page);
    QCOMPARE(Preview().SourceDuration(), int64_t(seconds) * 1000000);
    // A seek to the end finds the last key frame (one every 600 pictures).
    QCOMPARE(Preview().LastFramePTS(), int64_t((seconds * 25 - 1) / 600 * 600) * 40000);
    QCOMPARE(Track()->value(), 0);
    QCOMPARE(Source().LabelVideoSize->text(), QStringLiteral("16x16"));
  }

  void loadShowsTheFirstPicture() {
    const QString file = Media("h264.mp4");
    const std::vector<TPicture> expected = ForwardSequence(file, 1);
    QCOMPARE(expected.size(), size_t(1));
    Add({file});
    QVERIFY(!Source().PanelViewBk->isHidden());
    Same(Shown(), expected[0], "first", 0);
    QCOMPARE(Preview().FirstPTS(), expected[0].PTS);
    QCOMPARE(Preview().SourceWidth(), 320);
    QCOMPARE(Preview().SourceHeight(), 240);
    QCOMPARE(Preview().TrackRange(), int64_t(150));
    QCOMPARE(Source().LabelVideoSize->text(), QStringLiteral("320x240"));
    QCOMPARE(Source().LabelPTS->text(), QStringLiteral("00:00:00.000"));
    QVERIFY(Track()->isEnabled());
    QVERIFY(Source().BtnNextFrame->isEnabled());
    QVERIFY(Track()->hasFocus());
    // In source mode the view paints the decoder's bitmap itself: no copy
    // of the pixels, neither now nor after a step.
    Source().PM_SourceVideo->trigger();
    QCOMPARE(static_cast<const void*>(Preview().ShownImage().constBits()),
             static_cast<const void*>(Preview().SourceImage().constBits()));
    Click(Source().BtnNextFrame);
    QCOMPARE(static_cast<const void*>(Preview().ShownImage().constBits()),
             static_cast<const void*>(Preview().SourceImage().constBits()));
  }

  // One step forward and back on the track bar shows exactly the next and
  // the previous picture, across a key frame, in every container.
  void singleStepsMatchTheForwardSequence_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("H.264 with B-frames, mp4") << QStringLiteral("h264.mp4");
    QTest::newRow("MPEG-4 in AVI") << QStringLiteral("mpeg4.avi");
    QTest::newRow("variable frame rate MKV") << QStringLiteral("vfr.mkv");
    QTest::newRow("MPEG-2 in MPEG-TS") << QStringLiteral("mpeg2.ts");
  }
  void singleStepsMatchTheForwardSequence() {
    QFETCH(QString, name);
    const QString file = Media(name);
    constexpr int Steps = 60;  // past the first key frame of every source
    const std::vector<TPicture> expected = ForwardSequence(file, Steps + 1);
    QCOMPARE(int(expected.size()), Steps + 1);
    Add({file});
    Same(Shown(), expected[0], "first", 0);
    engine::TFFDecoder& decoder = Preview().Decoder().DecoderForTests();
    for (int i = 1; i <= Steps; ++i) {
      const int64_t lastSeek = decoder.LastSeekTimestamp();
      MoveTrack(Preview().LastTrackPos() + 1);
      Same(Shown(), expected[i], "forward", i);
      QCOMPARE(decoder.LastSeekTimestamp(), lastSeek);  // no seek for a step
      QCOMPARE(Preview().LastTrackPos(), Track()->value());
      QCOMPARE(Source().LabelPTS->text(), FormatTime(expected[i].PTS));
    }
    for (int i = Steps - 1; i >= 0; --i) {
      MoveTrack(Preview().LastTrackPos() - 1);
      Same(Shown(), expected[i], "back", i);
    }
    // The buttons step the same way and move the bar along.
    for (int i = 1; i <= 3; ++i) {
      Click(Source().BtnNextFrame);
      Same(Shown(), expected[i], "button", i);
    }
    QCOMPARE(Track()->value(), TrackPositionOf(expected[3].PTS, Track()->maximum(),
                                               Preview().SourceDuration()));
    QCOMPARE(Preview().LastTrackPos(), Track()->value());
    MoveTrack(Preview().LastTrackPos() - 1);
    Same(Shown(), expected[2], "back after the buttons", 2);
  }

  void arrowKeys() {
    const QString file = Media("h264.mp4");
    const std::vector<TPicture> expected = ForwardSequence(file, 150);
    QCOMPARE(expected.size(), size_t(150));
    std::vector<int> keys;
    for (int i = 0; i < int(expected.size()); ++i)
      if (expected[i].Key) keys.push_back(i);
    QVERIFY2(keys.size() >= 3 && keys[0] == 0 && keys[1] == 50 && keys[2] == 100,
             "the source has a key frame every 50 pictures");
    Add({file});
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QTest::keyClick(Track(), key, modifiers);
      Settle();
    };
    press(Qt::Key_Right, Qt::ShiftModifier);
    Same(Shown(), expected[1], "Shift+Right", 1);
    press(Qt::Key_Right);
    Same(Shown(), expected[50], "Right", 50);
    press(Qt::Key_Right);
    Same(Shown(), expected[100], "Right", 100);
    press(Qt::Key_Right, Qt::ShiftModifier);
    press(Qt::Key_Right, Qt::ShiftModifier);
    Same(Shown(), expected[102], "Shift+Right", 102);
    const int position = Track()->value();
    press(Qt::Key_Left, Qt::ShiftModifier);
    Same(Shown(), expected[102], "Shift+Left does nothing", 102);
    QCOMPARE(Track()->value(), position);
    press(Qt::Key_Left);
    Same(Shown(), expected[100], "Left", 100);
    // From a key frame: the one before it.
    press(Qt::Key_Left);
    Same(Shown(), expected[50], "Left from a key frame", 50);
    press(Qt::Key_Left);
    Same(Shown(), expected[0], "Left from a key frame", 0);
    press(Qt::Key_Left);
    Same(Shown(), expected[0], "Left at the start", 0);
    // Keys other than the arrows move the bar itself.
    QTest::keyClick(Track(), Qt::Key_End);
    QCOMPARE(Track()->value(), Track()->maximum());
    Preview().FlushTrackChange();
    Settle();
    Same(Shown(), expected.back(), "End", int(expected.size()) - 1);
    // The bar then stands where the picture is.
    QCOMPARE(Preview().LastTrackPos(), Track()->value());
    QCOMPARE(Preview().TrackTime(Track()->value()), expected.back().PTS);
    // The step buttons give the track bar the focus back.
    Source().BtnPrvKeyFrame->setFocus();
    Click(Source().BtnPrvKeyFrame);
    Same(Shown(), expected[100], "button", 100);
    QVERIFY(Track()->hasFocus());
  }

  void seeks() {
    const QString file = Media("h264.mp4");
    const std::vector<TPicture> expected = ForwardSequence(file, 150);
    Add({file});
    // Fast: the key frame before, moving back or not.
    Preview().SeekTo(3000000, false, true, false);
    Settle();
    Same(Shown(), expected[50], "fast back", 50);
    // Accurate: exactly the picture at the time, between key frames.
    Preview().SeekTo(3960000, true, false, true);
    Settle();
    Same(Shown(), expected[99], "accurate", 99);
    QVERIFY(FPrompts->Asked.isEmpty());
    QCOMPARE(Preview().LastFramePTS(), expected[100].PTS);  // the last key frame
    // A track move beyond one step: a fast seek to a key frame, forward or
    // back with the move, and the bar goes where that picture is...
    MoveTrack(0);
    Same(Shown(), expected[0], "track to the start", 0);
    MoveTrack(37);
    Same(Shown(), expected[50], "track forward", 50);
    QCOMPARE(Track()->value(), 50);
    MoveTrack(12);
    Same(Shown(), expected[0], "track back", 0);
    // ... and an accurate one past the last key frame, which no fast seek reaches.
    MoveTrack(140);
    Same(Shown(), expected[140], "track past the last key frame", 140);
    MoveTrack(139);
    Same(Shown(), expected[139], "one step back there", 139);
    // The busy cursor of the seeks is gone again.
    QVERIFY(!QApplication::overrideCursor());
  }

  // Leaving a task and coming back shows the picture it was left at.
  void taskKeepsItsPicture() {
    const QString file = Media("h264.mp4");
    const std::vector<TPicture> expected = ForwardSequence(file, 80);
    Add({Media("mpeg4.avi"), file});
    QTreeWidget* list = Source().ListViewFiles;
    auto select = [this](int row) { Select(row); };
    const int h264 = FWindow->RecordOf(TTaskItem::From(list->topLevelItem(0))).FileName == file ? 0 : 1;
    const int other = 1 - h264;
    select(other);
    select(h264);
    QCOMPARE(FWindow->CurrentRecord().FileName, file);
    QTest::keyClick(Track(), Qt::Key_Right);
    // Steps queue behind each other rather than replace one another.
    for (int i = 0; i < 27; ++i) QTest::keyClick(Track(), Qt::Key_Right, Qt::ShiftModifier);
    Settle();
    Same(Shown(), expected[77], "left at", 77);
    select(other);
    QCOMPARE(Preview().SourceWidth(), 320);
    QCOMPARE(Preview().CurrentPTS(), int64_t(0));
    select(h264);
    Same(Shown(), expected[77], "back at", 77);
    QCOMPARE(Source().LabelPTS->text(), FormatTime(expected[77].PTS));
    QCOMPARE(Track()->value(), 77);
    QCOMPARE(Preview().LastTrackPos(), 77);
    MoveTrack(78);
    Same(Shown(), expected[78], "a step on from there", 78);
  }

  void failedAccurateSeek() {
    Add({Media("h264.mp4")});
    const int64_t beyond = Preview().SourceDuration() + 5000000;
    Preview().SeekTo(beyond, true, false, false);
    Settle();
    QVERIFY(FPrompts->Asked.isEmpty());
    Preview().SeekTo(beyond, true, false, true);
    Settle();
    QCOMPARE(FPrompts->Asked.size(), 1);
    QCOMPARE(FPrompts->Asked[0].Text, Messages().MS_InfoSeek);
    QCOMPARE(FPrompts->Asked[0].Caption, Messages().MS_Info);
    QCOMPARE(FPrompts->Asked[0].Icon, QMessageBox::Information);
    // The picture the search ended on (the last one) stays shown.
    QVERIFY(!Preview().ShownImage().isNull());
    QVERIFY(Preview().CurrentPTS() < beyond);
  }

  // Moves made while the program is busy merge into the last one.
  void trackMovesMerge() {
    const QString file = Media("h264.mp4");
    const std::vector<TPicture> expected = ForwardSequence(file, 150);
    Add({file});
    QSignalSpy shown(&Preview(), &TSourcePreview::PictureShown);
    Track()->setValue(10);
    Track()->setValue(70);
    Track()->setValue(120);
    QVERIFY(Preview().TrackChangePending());
    QCOMPARE(shown.count(), 0);
    Settle();
    QCOMPARE(shown.count(), 1);
    Same(Shown(), expected[120], "merged", 120);
    QCOMPARE(Preview().LastTrackPos(), 120);
  }

  void previewMode() {
    Add({Media("mpeg4.avi")});
    QCOMPARE(Source().BtnPreview->property("tag").toInt(), 0);
    Source().PM_SourceVideo->trigger();
    QCOMPARE(Preview().PreviewMode(), int(TSourcePreview::pmSource));
    QCOMPARE(Source().BtnPreview->property("tag").toInt(), 1);
    QCOMPARE(Source().BtnPreview->text(),
             Messages().MS_Preview + QStringLiteral(" - ") + Source().PM_SourceVideo->text());
    QVERIFY(Track()->hasFocus());
    QCOMPARE(Preview().ShownImage().size(), QSize(320, 240));
    Source().PM_OutputVideo->trigger();
    QCOMPARE(Preview().PreviewMode(), int(TSourcePreview::pmOutput));
    QCOMPARE(Source().BtnPreview->text(),
             Messages().MS_Preview + QStringLiteral(" - ") + Source().PM_OutputVideo->text());
    QVERIFY(!Preview().ShownImage().isNull());
  }

  // Narrow or wide pixels are shown at the picture's shape, in both modes
  // and after a step.
  void nonSquarePixelsShowAtTheirShape() {
    Add({Media("wide_pixels.mpg")});
    Source().PM_SourceVideo->trigger();
    QCOMPARE(Preview().SourceImage().size(), QSize(320, 240));
    QCOMPARE(Preview().ShownImage().size(), QSize(320, 240));
    Click(Source().BtnNextFrame);
    Settle();
    QCOMPARE(Preview().SourceImage().size(), QSize(320, 240));
    Source().PM_OutputVideo->trigger();
    QVERIFY(!Preview().ShownImage().isNull());
    const QSize output = Preview().ShownImage().size();
    QVERIFY2(qAbs(double(output.width()) / output.height() - 4.0 / 3) < 0.02,
             qPrintable(QString("%1x%2").arg(output.width()).arg(output.height())));
  }

  // Still pictures and audio-only files never reach the preview: it stays
  // (or becomes) empty. A sound file is still a task (an audio profile
  // converts it) and the status line names it; a picture is no task.
  void stillPicturesAndAudioStayOutOfThePreview_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("task");
    QTest::newRow("PNG") << QStringLiteral("still.png") << false;
    QTest::newRow("audio only") << QStringLiteral("tone.mka") << true;
  }
  void stillPicturesAndAudioStayOutOfThePreview() {
    QFETCH(QString, name);
    QFETCH(bool, task);
    Add({Media(name)});
    EmptyPreview();
    QVERIFY(FWindow->Tasks().Selected());
    QCOMPARE(FWindow->RecordOf(FWindow->Tasks().Selected()).Valid, task);
    // After a video was shown, choosing the other file empties the preview.
    Add({Media("mpeg4.avi")});
    QVERIFY(!Source().PanelViewBk->isHidden());
    Select(0);
    EmptyPreview();
    QCOMPARE(FWindow->LabelFile->text(), task ? name : Messages().MS_Ready);
  }

  // A source that blocks as it opens (a stalled mount: the decoder's hook
  // holds the open) leaves the window answering: the open runs on the
  // preview's thread, the window shows it is locating, another row can be
  // chosen meanwhile and wins once the blocked open gives up.
  void blockingSourceKeepsTheWindowAnswering() {
    const QString blocked = Media("h264.mp4"), other = Media("mpeg4.avi");
    Add({other, blocked});
    QTreeWidget* list = Source().ListViewFiles;
    const int blockedRow = FWindow->RecordOf(TTaskItem::From(list->topLevelItem(0))).FileName == blocked ? 0 : 1;
    Select(1 - blockedRow);
    const std::vector<TPicture> otherFirst = ForwardSequence(other, 1);

    QSemaphore release;
    std::atomic<bool> holding{false};
    std::atomic<bool> once{false};
    std::atomic<const QThread*> openThread{nullptr};
    engine::TFFDecoder& decoder = Preview().Decoder().DecoderForTests();
    decoder.SetOnBeforeFindStreamInfo([&](engine::TObject*, AVFormatContext*) {
      openThread = QThread::currentThread();
      if (once.exchange(true)) return;
      holding = true;
      release.tryAcquire(1, 60000);
      holding = false;
    });

    QElapsedTimer clock;
    qint64 last = 0, longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
      const qint64 now = clock.elapsed();
      longestGap = std::max(longestGap, now - last);
      last = now;
      ++ticks;
    });
    clock.start();
    ticker.start();

    list->setCurrentItem(list->topLevelItem(blockedRow));
    list->topLevelItem(blockedRow)->setSelected(true);
    QTRY_VERIFY_WITH_TIMEOUT(holding.load(), 30000);
    QVERIFY(Preview().Busy());
    QCOMPARE(FWindow->LabelFile->text(), Messages().MS_InfoLocat);
    QVERIFY(Source().PanelViewBk->isHidden());
    if (const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR"); !folder.isEmpty()) {
      QDir().mkpath(folder);
      FWindow->grab().save(QDir(folder).filePath(QStringLiteral("preview-locating.png")));
    }
    // The window's own thread goes on: the timer ticks, the menu answers,
    // and another row can be chosen while the open still hangs.
    const int ticksBefore = ticks;
    QTest::qWait(1000);
    QVERIFY2(ticks - ticksBefore >= 10, qPrintable(QString::number(ticks - ticksBefore)));
    Source().PM_SourceVideo->trigger();
    QCOMPARE(Preview().PreviewMode(), int(TSourcePreview::pmSource));
    list->setCurrentItem(list->topLevelItem(1 - blockedRow));
    list->topLevelItem(1 - blockedRow)->setSelected(true);
    QCOMPARE(FWindow->CurrentRecord().FileName, other);
    QVERIFY(holding.load());
    ticker.stop();
    const QThread* ran = openThread.load();
    QVERIFY(ran == Preview().Decoder().WorkerThread());
    QVERIFY(ran != QThread::currentThread());
    qInfo("longest gap of the window's thread while the source blocked: %lld ms (%d ticks)", longestGap,
          ticks);

    release.release();
    Settle();
    QCOMPARE(FWindow->CurrentRecord().FileName, other);
    QCOMPARE(FWindow->LabelFile->text(), QFileInfo(other).fileName());
    Same(Shown(), otherFirst[0], "the row chosen last", 0);
    decoder.SetOnBeforeFindStreamInfo(nullptr);
  }

  // Settings chosen while the row's source still opens are that row's: the
  // open ending does not put the old ones back, and leaving the row keeps them.
  void settingsChosenWhileOpeningStay() {
    const QString slow = Media("h264.mp4"), other = Media("mpeg4.avi");
    Add({other, slow});
    QTreeWidget* list = Source().ListViewFiles;
    const int slowRow = FWindow->RecordOf(TTaskItem::From(list->topLevelItem(0))).FileName == slow ? 0 : 1;
    Select(1 - slowRow);
    QSemaphore entered, release;
    engine::TFFDecoder& decoder = Preview().Decoder().DecoderForTests();
    decoder.SetOnBeforeFindStreamInfo([&](engine::TObject*, AVFormatContext*) {
      entered.release();
      release.tryAcquire(1, 60000);
    });
    list->setCurrentItem(list->topLevelItem(slowRow));
    list->topLevelItem(slowRow)->setSelected(true);
    QTRY_VERIFY_WITH_TIMEOUT(entered.available() > 0, 30000);
    QComboBox* format = FWindow->OutputPanel().ComboBoxFormat;
    const int chosen = format->currentIndex() == 3 ? 4 : 3;
    Choose(format, chosen);
    QVERIFY(!FWindow->OutputPanel().CheckBoxCut->isEnabled());  // nothing to cut yet
    release.release();
    Settle();
    decoder.SetOnBeforeFindStreamInfo(nullptr);
    QCOMPARE(FWindow->LabelFile->text(), QFileInfo(slow).fileName());
    QCOMPARE(format->currentIndex(), chosen);
    QVERIFY(FWindow->OutputPanel().CheckBoxCut->isEnabled());
    Select(1 - slowRow);
    QCOMPARE(FWindow->RecordOf(TTaskItem::From(list->topLevelItem(slowRow))).FormatIndex, chosen);
  }

  // Closing the window while a source blocks waits only for that open.
  void closingWhileASourceBlocks() {
    const QString file = Media("mpeg4.avi");
    QSemaphore entered;
    QSemaphore release;
    engine::TFFDecoder& decoder = Preview().Decoder().DecoderForTests();
    decoder.SetOnBeforeFindStreamInfo([&](engine::TObject*, AVFormatContext*) {
      entered.release();
      release.tryAcquire(1, 60000);
    });
    FPrompts->FilesToOpen = {file};
    Source().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(entered.available() > 0, 30000);
    // A step asked meanwhile waits behind the open and is dropped at the close.
    Preview().Decoder().Step(TPreviewStep::NextFrame);
    QVERIFY(Preview().Busy());
    // The window's thread waits in the close below: the open ends from elsewhere.
    std::thread releaser([&release] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      release.release();
    });
    FWindow.reset();
    releaser.join();
    QCOMPARE(release.available(), 0);  // the hook took it: the open had ended first
  }

  void screenshot() {
    const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("set VC_SCREENSHOT_DIR to write the picture");
    Add({Media("h264.mp4")});
    Source().PM_SourceVideo->trigger();
    QTest::keyClick(Track(), Qt::Key_Right);
    QTest::keyClick(Track(), Qt::Key_Right, Qt::ShiftModifier);
    Settle();
    QDir().mkpath(folder);
    QVERIFY(FWindow->grab().save(QDir(folder).filePath(QStringLiteral("preview-source.png"))));
  }
};

QTEST_MAIN(SourcePreviewTest)
#include "source_preview_test.moc"
