// The simulated output in the main window: the picture shown follows the
// output settings, the watermark chosen with its button lands where the
// stored task will put it, and the source mode shows the plain picture.
// With VC_SCREENSHOT_DIR set, the window is saved in output mode (watermark
// and Fit) for people to look at.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "answering_prompts.h"
#include "test_window_places.h"
#include "core/format_profiles.h"
#include "core/qt_main_thread_bridge.h"
#include "preview/output_simulation.h"
#include "preview/source_preview.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "window/main_window.h"
#include "user_edits.h"

using namespace vc;

namespace {

QString VideoEncode(const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(QDir(qEnvironmentVariable("VC_TEST_BIN_DIR")).filePath("cli/video-encode"), arguments);
  if (!process.waitForFinished(180000)) return "video-encode did not finish";
  return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAll());
}

// A soft logo: a filled circle with a ring, opaque in the middle.
QString SaveLogo(const QString& path) {
  QImage logo(120, 120, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  QPainter p(&logo);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 200, 0, 230));
  p.setPen(QPen(QColor(40, 40, 40), 8));
  p.drawEllipse(8, 8, 104, 104);
  p.setPen(QPen(QColor(40, 40, 40)));
  QFont font = p.font();
  font.setPixelSize(44);
  font.setBold(true);
  p.setFont(font);
  p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("VC"));
  p.end();
  return logo.save(path, "PNG") ? path : QString();
}

bool Near(const QColor& a, const QColor& b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class OutputPreviewWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir Home;
  QString Source;

 private slots:
  void initTestCase() {
    QVERIFY(Home.isValid());
    QStandardPaths::setTestModeEnabled(true);
    Source = Home.filePath("Harbour walk.mp4");
    QCOMPARE(VideoEncode({"-y", "-f", "lavfi", "-i",
                          "testsrc2=size=640x360:rate=25:duration=4[out0];sine=duration=4[out1]", "-c:v", "mpeg4",
                          "-q:v", "3", "-c:a", "mp2", Source}),
             QString());
  }

  void outputModeFollowsTheSettings() {
    TQtMainThreadBridge pump;
    TAnsweringPrompts prompts;
    TMainWindowPlaces places = TestWindowPlaces(Home.path());
    TMainWindow window(prompts, places);
    TOutputPanel& out = window.OutputPanel();
    TSourcePanel& src = window.SourcePanel();
    Type(out.EditPath, Home.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    prompts.FilesToOpen = {Source};
    src.BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 60000);
    QTRY_VERIFY(!window.Preview().ShownImage().isNull());
    QTRY_VERIFY(!window.Preview().Busy());
    QCOMPARE(window.Preview().PreviewMode(), int(TSourcePreview::pmOutput));
    // MP4 at Auto: the output keeps the source's size.
    QCOMPARE(window.Preview().ShownImage().size(), QSize(640, 360));

    // A smaller 4:3 frame with Fit: black bars above and below.
    Choose(out.ComboBoxFormat, 3);  // MKV
    ChooseText(out.ComboBoxFrameSize, "320x240");
    out.RadioGroupSizeButtons->button(2)->click();
    QImage shown = window.Preview().ShownImage();
    QCOMPARE(shown.size(), QSize(320, 240));
    QCOMPARE(src.LabelVideoSize->text(), QStringLiteral("320x240"));
    QVERIFY(Near(shown.pixelColor(160, 10), Qt::black, 8));
    QVERIFY(Near(shown.pixelColor(160, 229), Qt::black, 8));
    QVERIFY(!Near(shown.pixelColor(160, 120), Qt::black, 8));

    // The watermark, chosen with its button: Right - Bottom, margins 20/20.
    out.PageControlVideo->setCurrentWidget(out.TabSheetWaterMark);
    Tick(out.CheckBoxWatermark, true);
    const QString logo = SaveLogo(Home.filePath("logo.png"));
    QVERIFY(!logo.isEmpty());
    prompts.FilesToOpen = {logo};
    out.BtnPathWatermark->click();
    QCOMPARE(out.EditPathWatermark->text(), logo);
    Choose(out.ComboBoxPostion, 8);
    out.SpinEditX->setValue(20);
    out.SpinEditY->setValue(20);
    shown = window.Preview().ShownImage();
    // Source 500..619 x 220..339 for the logo; half of that in the picture,
    // 30 rows down for the bar: its middle at (280, 170).
    QVERIFY2(Near(shown.pixelColor(280, 170), QColor(255, 200, 0), 60), qPrintable(shown.pixelColor(280, 170).name()));
    if (qEnvironmentVariableIsSet("VC_SCREENSHOT_DIR")) {
      QDir().mkpath(qEnvironmentVariable("VC_SCREENSHOT_DIR"));
      QVERIFY(window.grab().toImage().save(
          QDir(qEnvironmentVariable("VC_SCREENSHOT_DIR")).filePath("main-window-output-preview.png")));
      // Kept on screen a while for a picture of the real window (under Xvfb).
      if (const int hold = qEnvironmentVariableIntValue("VC_SCREENSHOT_HOLD_MS"); hold > 0) QTest::qWait(hold);
    }

    // The task stored with the watermark page not in front keeps the offset
    // the preview showed (source pixels).
    out.PageControlVideo->setCurrentWidget(out.TabSheetNormal);
    TCusOutputOptions record = window.CurrentRecord();
    window.StoreTaskSettings(record);
    QVERIFY(record.WatermarkActive);
    QCOMPARE(QPoint(record.WatermarkX, record.WatermarkY), QPoint(500, 220));

    // The source mode shows the plain picture; back to output shows the mark again.
    src.PM_SourceVideo->trigger();
    QCOMPARE(window.Preview().ShownImage().size(), QSize(640, 360));
    QCOMPARE(src.LabelVideoSize->text(), QStringLiteral("640x360"));
    src.PM_OutputVideo->trigger();
    QCOMPARE(window.Preview().ShownImage().size(), QSize(320, 240));

    // The rotation turns the output picture (MKV offers it); a device row
    // does not, and its Auto size is the source's 16:9 in its 320x240 box.
    ChooseText(out.ComboBoxRotate, "90");
    QCOMPARE(window.Preview().ShownImage().size(), QSize(240, 320));
    Choose(out.ComboBoxFormat, 6);
    QVERIFY(!out.ComboBoxRotate->isEnabled());
    Choose(out.ComboBoxFrameSize, 0);
    QCOMPARE(window.Preview().ShownImage().size(), QSize(320, 180));

    // Switching the watermark off takes the mark away.
    Tick(out.CheckBoxWatermark, false);
    shown = window.Preview().ShownImage();
    QVERIFY(!Near(shown.pixelColor(280, 170), QColor(255, 200, 0), 60));
    window.close();
  }
};

QTEST_MAIN(OutputPreviewWindowTest)
#include "output_preview_window_test.moc"
