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

#include "window_driver.h"

using namespace vc;

namespace {

bool MakeSource(const QString& path, int seconds, const QString& size) {
  QProcess process;
  process.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"),
                {"-y", "-f", "lavfi", "-i",
                 QStringLiteral("testsrc2=size=%1:rate=25:duration=%2[out0];sine=duration=%2[out1]")
                     .arg(size)
                     .arg(seconds),
                 "-c:v", "mpeg4", "-c:a", "mp2", path});
  return process.waitForFinished(180000) && process.exitCode() == 0;
}

}  // namespace

class MainWindowScreenshots : public QObject {
  Q_OBJECT

  QString FOut;

  void Save(const QImage& image, const QString& name) {
    QVERIFY(image.save(QDir(FOut).filePath(name)));
  }

 private slots:
  void initTestCase() {
    FOut = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    if (FOut.isEmpty()) QSKIP("set VC_SCREENSHOT_DIR to write the pictures");
    QDir().mkpath(FOut);
  }

  void pictures() {
    TWindowDriver driver;
    QDir(driver.Home()).mkpath("Videos");
    const QStringList names = {"Holiday at the sea.mp4", "Birthday party.mp4", "Concert.mp4"};
    QStringList files;
    for (int i = 0; i < names.size(); ++i) {
      files << driver.HomeFile(names[i]);
      QVERIFY(MakeSource(files.last(), 8 + 4 * i, "640x360"));
    }
    driver.Start();
    driver.SetText("EditPath", driver.HomeFile("Videos"));
    driver.Show();
    QWidget& window = driver.Window();
    Save(window.grab().toImage(), "main-window-empty.png");

    driver.Prompts().FilesToOpen = files;
    driver.Click("BtnAdd");
    QTRY_COMPARE_WITH_TIMEOUT(driver.PendingProbes(), 0, 60000);
    driver.ChooseIndex("ComboBoxFormat", 3);
    driver.TaskList()->setCurrentItem(driver.Row(0));
    QTest::qWait(200);
    Save(window.grab().toImage(), "main-window-three-tasks.png");
    // Made larger, the list and the preview take the room.
    window.resize(1280, 800);
    QTest::qWait(200);
    Save(window.grab().toImage(), "main-window-1280x800.png");
    window.resize(TMainWindow::ClientWidth, TMainWindow::ClientHeight);
    QTest::qWait(100);

    driver.Convert();
    QVERIFY(driver.ProgressWindow());
    QTRY_VERIFY_WITH_TIMEOUT(driver.InProgress<QProgressBar>("ProgressBarTotal")->value() >= 20, 120000);
    driver.PauseBatch();
    QTest::qWait(300);
    QImage shot = window.grab().toImage();
    {
      QWidget* progress = driver.ProgressWindow();
      QPainter painter(&shot);
      painter.drawImage(progress->pos() - window.pos(), progress->grab().toImage());
    }
    Save(shot, "main-window-converting.png");
    driver.ResumeBatch();
    QTRY_VERIFY_WITH_TIMEOUT(!driver.BatchWorking(), 300000);
  }
};

QTEST_MAIN(MainWindowScreenshots)
#include "main_window_screenshots_test.moc"
