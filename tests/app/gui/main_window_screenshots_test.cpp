// Pictures of the main window for people to look at: empty, with three tasks
// (also at 1280x800), and during a run with the progress window over it. Written only when
// VC_SCREENSHOT_DIR names a folder; otherwise the test is skipped.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "core/qt_main_thread_bridge.h"
#include "window/main_window.h"
#include "answering_prompts.h"
#include "test_window_places.h"
#include "widgets/user_prompts.h"
#include "user_edits.h"

using namespace vc;

namespace {

// Runs the encoder found under cli/video-encode in VC_TEST_BIN_DIR on two generated lavfi inputs:
// a 25 fps test pattern of the given size and a sine tone, each the given number of seconds long.
// They are encoded as mpeg4 video and mp2 audio, and -y lets an existing file be overwritten.
bool MakeSource(const QString& path, int seconds, const QString& size) {
  QProcess process;
  process.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                {"-y", "-f", "lavfi", "-i",
                 QStringLiteral("testsrc2=size=%1:rate=25:duration=%2[out0];sine=duration=%2[out1]")
                     .arg(size)
                     .arg(seconds),
                 "-c:v", "mpeg4", "-c:a", "mp2", path});
  // This is false if the process does not start, if it runs longer than 180000 ms (three minutes),
  // or if it exits with a non-zero code.
  return process.waitForFinished(180000) && process.exitCode() == 0;
}

}  // namespace

class MainWindowScreenshots : public QObject {
  Q_OBJECT

  QString FOut;

  // QVERIFY here only returns from this helper, so a failed save is recorded but the caller keeps
  // going.
  void Save(const QImage& image, const QString& name) {
    QVERIFY(image.save(QDir(FOut).filePath(name)));
  }

 private slots:
  void initTestCase() {
    FOut = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    // Skipping in initTestCase skips every test function of the class.
    if (FOut.isEmpty()) QSKIP("set VC_SCREENSHOT_DIR to write the pictures");
    QDir().mkpath(FOut);
    // Standard paths point at test locations, so the window's files stay out of the user's own
    // folders.
    QStandardPaths::setTestModeEnabled(true);
  }

  void pictures() {
    TQtMainThreadBridge pump;
    QTemporaryDir home;
    QDir(home.path()).mkpath("Videos");
    const QStringList names = {"Holiday at the sea.mp4", "Birthday party.mp4", "Concert.mp4"};
    QStringList files;
    // The three sources last 8, 12 and 16 seconds.
    for (int i = 0; i < names.size(); ++i) {
      files << home.filePath(names[i]);
      QVERIFY(MakeSource(files.last(), 8 + 4 * i, "640x360"));
    }
    TAnsweringPrompts prompts;
    TMainWindowPlaces places = TestWindowPlaces(home.path());
    TMainWindow window(prompts, places);
    Type(window.OutputPanel().EditPath, home.filePath("Videos"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Save(window.grab().toImage(), "main-window-empty.png");

    prompts.FilesToOpen = files;
    window.SourcePanel().BtnAdd->click();
    // Waits up to 60 s until every added file has been probed, so the list shows their details.
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 60000);
    Choose(window.OutputPanel().ComboBoxFormat, 3);
    window.SourcePanel().ListViewFiles->setCurrentItem(
        window.SourcePanel().ListViewFiles->topLevelItem(0));
    // The short waits let layout and painting settle before each grab.
    QTest::qWait(200);
    Save(window.grab().toImage(), "main-window-three-tasks.png");
    // Made larger, the list and the preview take the room.
    window.resize(1280, 800);
    QTest::qWait(200);
    Save(window.grab().toImage(), "main-window-1280x800.png");
    // Returns to the usual size so the converting picture matches the first two.
    window.resize(TMainWindow::ClientWidth, TMainWindow::ClientHeight);
    QTest::qWait(100);

    window.OutputPanel().BtnSave->click();
    QVERIFY(TFrmPress::Instance());
    QTRY_VERIFY_WITH_TIMEOUT(TFrmPress::Instance()->ProgressBarTotal->value() >= 20, 120000);
    // Pausing freezes the progress bars, so the picture shows one steady state.
    window.FFEncoderDo().Pause();
    QTest::qWait(300);
    QImage shot = window.grab().toImage();
    {
      TFrmPress* progress = TFrmPress::Instance();
      QPainter painter(&shot);
      // The progress window is a separate top-level window that window.grab leaves out. It is
      // painted at its offset from the main window: at (300,200) over a window at (40,40), it
      // lands at (260,160).
      painter.drawImage(progress->pos() - window.pos(), progress->grab().toImage());
    }
    Save(shot, "main-window-converting.png");
    window.FFEncoderDo().Resume();
    // The run must end before the progress window is deleted and the temporary folder goes away.
    QTRY_VERIFY_WITH_TIMEOUT(!window.FFEncoderDo().Working(), 300000);
    delete TFrmPress::Instance();
  }
};

QTEST_MAIN(MainWindowScreenshots)
#include "main_window_screenshots_test.moc"
