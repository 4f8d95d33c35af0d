// The watermark controls and the settings that redraw the simulated output:
// the output panel on its own, its preview link counted.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "answering_prompts.h"
#include "core/format_profiles.h"
#include "preview/output_simulation.h"
#include "tasks/output_panel.h"
#include "user_edits.h"

using Change = std::function<void(vc::TOutputPanel&)>;
Q_DECLARE_METATYPE(Change)

class OutputSimulationTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  std::unique_ptr<QWidget> Window;
  vc::TOutputPanel* Panel = nullptr;
  TAnsweringPrompts Prompts;
  std::unique_ptr<vc::TOutputSimulation> Simulation;
  int Refreshes = 0;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

  QString SaveMark(const QString& name, QSize size, QColor colour) {
    QImage mark(size, QImage::Format_ARGB32);
    mark.fill(colour);
    const QString path = Path(name);
    return mark.save(path, "PNG") ? path : QString();
  }

 private slots:
  void init() {
    QVERIFY(Dir.isValid());
    Window = std::make_unique<QWidget>();
    Panel = new vc::TOutputPanel(Window.get());
    Panel->FillFormatList();
    Prompts = TAnsweringPrompts();
    Refreshes = 0;
    vc::TOutputSimulation::TLinks links;
    links.Output = Panel;
    links.Prompts = &Prompts;
    links.DialogParent = Window.get();
    Simulation = std::make_unique<vc::TOutputSimulation>(std::move(links));
    connect(Simulation.get(), &vc::TOutputSimulation::PreviewChanged, this, [this] { ++Refreshes; });
    Window->show();
  }
  void cleanup() {
    Simulation.reset();
    Window.reset();
  }

  void checkBoxWatermarkEnablesItsControls() {
    QVERIFY(!Panel->EditPathWatermark->isEnabled());
    QVERIFY(!Panel->SpinSizeScale->isEnabled());
    Tick(Panel->CheckBoxWatermark, true);
    QCOMPARE(Refreshes, 1);
    for (QWidget* control : std::initializer_list<QWidget*>{Panel->EditPathWatermark, Panel->ComboBoxPostion,
                                                            Panel->SpinEditX, Panel->SpinEditY,
                                                            Panel->SpinSizeScale})
      QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    // A task shown with the mark off: the controls close, nothing is redrawn.
    vc::TCusOutputOptions shown;
    Panel->ReadSettings(shown);
    shown.WatermarkActive = false;
    Panel->WriteSettings(shown);
    QCOMPARE(Refreshes, 1);
    QVERIFY(!Panel->EditPathWatermark->isEnabled());
    QVERIFY(!Panel->SpinEditX->isEnabled());
  }

  void pictureButton() {
    Tick(Panel->CheckBoxWatermark, true);
    Refreshes = 0;
    // A picture that loads: the edit shows it and the preview redraws.
    const QString good = SaveMark("logo.png", QSize(40, 20), Qt::red);
    Prompts.FilesToOpen = {good};
    Panel->BtnPathWatermark->click();
    QCOMPARE(Panel->EditPathWatermark->text(), good);
    QCOMPARE(Simulation->WatermarkImage().size(), QSize(40, 20));
    QCOMPARE(Refreshes, 1);
    for (const char* pattern : {"*.png", "*.PNG", "*.bmp", "*.jpg", "*.gif", "*.psd", "*.ico"})
      QVERIFY2(Prompts.LastFilter.contains(QLatin1String(pattern)), qPrintable(Prompts.LastFilter));
    QVERIFY(Prompts.LastFilter.startsWith("Images ("));

    // Cancelled: nothing changes.
    Prompts.FilesToOpen.clear();
    Panel->BtnPathWatermark->click();
    QCOMPARE(Panel->EditPathWatermark->text(), good);
    QVERIFY(!Simulation->WatermarkImage().isNull());

    // A file that is no picture, and one that is gone: the edit is emptied,
    // the picture with it, and nobody is asked anything.
    QFile broken(Path("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    for (const QString& bad : {Path("broken.png"), Path("missing.png")}) {
      Type(Panel->EditPathWatermark, good);
      QVERIFY(!Simulation->WatermarkImage().isNull());
      Refreshes = 0;
      Prompts.FilesToOpen = {bad};
      Panel->BtnPathWatermark->click();
      QCOMPARE(Panel->EditPathWatermark->text(), QString());
      QVERIFY(Simulation->WatermarkImage().isNull());
      QCOMPARE(Refreshes, 1);
    }
    QVERIFY(Prompts.Asked.isEmpty());
    QVERIFY(QFile::exists(Path("broken.png")));  // the chosen file is left alone
  }

  // A path typed in, or restored with a task, is the picture shown.
  void pathTypedIn() {
    const QString mark = SaveMark("typed.png", QSize(12, 8), Qt::green);
    Type(Panel->EditPathWatermark, mark);
    QCOMPARE(Simulation->WatermarkImage().size(), QSize(12, 8));
    QCOMPARE(Refreshes, 1);
    Type(Panel->EditPathWatermark, mark + "x");
    QVERIFY(Simulation->WatermarkImage().isNull());
  }

  void everySettingOfThePictureRedraws_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("redraws");
    QTest::newRow("frame size") << Change([](vc::TOutputPanel& p) { Choose(p.ComboBoxFrameSize, 3); })
                                << true;
    QTest::newRow("resize mode") << Change([](vc::TOutputPanel& p) { p.RadioGroupSizeButtons->button(2)->click(); })
                                 << true;
    QTest::newRow("margin x") << Change([](vc::TOutputPanel& p) { p.SpinEditX->setValue(30); }) << true;
    QTest::newRow("margin y") << Change([](vc::TOutputPanel& p) { p.SpinEditY->setValue(30); }) << true;
    QTest::newRow("scale") << Change([](vc::TOutputPanel& p) { p.SpinSizeScale->setValue(2.5); }) << true;
    QTest::newRow("flip") << Change([](vc::TOutputPanel& p) { Choose(p.ComboBoxFlip, 2); }) << true;
    QTest::newRow("position") << Change([](vc::TOutputPanel& p) { Choose(p.ComboBoxPostion, 4); })
                              << true;
    QTest::newRow("rotation") << Change([](vc::TOutputPanel& p) { Choose(p.ComboBoxRotate, 1); }) << true;
    // The profile decides, not how the box looks: a device row does not turn.
    QTest::newRow("rotation on a format that does not turn") << Change([](vc::TOutputPanel& p) {
      Choose(p.ComboBoxFormat, 6);
      p.ApplyFormatLayout();
      p.ComboBoxRotate->setEnabled(true);
      Choose(p.ComboBoxRotate, 1);
    }) << false;
    QTest::newRow("audio encoder") << Change([](vc::TOutputPanel& p) { Choose(p.ComboBoxAudioEncoder, 1); })
                                   << false;
  }
  void everySettingOfThePictureRedraws() {
    QFETCH(Change, change);
    QFETCH(bool, redraws);
    change(*Panel);
    QCOMPARE(Refreshes > 0, redraws);
    // Never while the window shows a task's settings.
    Refreshes = 0;
    vc::TCusOutputOptions shown;
    Panel->ReadSettings(shown);
    shown.FrameSize = Panel->ComboBoxFrameSize->itemText(1);
    shown.WatermarkMarginX = 70;
    Panel->WriteSettings(shown);
    QCOMPARE(Panel->SpinEditX->value(), 70);
    QCOMPARE(Refreshes, 0);
  }

  // The picture drawn from what the panel shows: device row at 320x240,
  // Fit, the mark at Right - Bottom with margins; the mark counts even when
  // its page is not the one in front.
  void renderFollowsThePanel() {
    Choose(Panel->ComboBoxFormat, 6);
    Panel->ApplyProfileLists(vc::ProfileField(6, 0), vc::ProfileField(6, 1));
    Panel->ApplyFormatLayout();
    Choose(Panel->ComboBoxFrameSize, 1);
    QCOMPARE(Panel->ComboBoxFrameSize->currentText(), QString("320x240"));
    Panel->SetResizeIndex(2);
    Tick(Panel->CheckBoxWatermark, true);
    Type(Panel->EditPathWatermark, SaveMark("blue.png", QSize(100, 50), Qt::blue));
    Choose(Panel->ComboBoxPostion, 8);
    Panel->SpinEditX->setValue(20);
    Panel->SpinEditY->setValue(10);
    Panel->PageControlVideo->setCurrentIndex(0);
    QVERIFY(!Panel->CheckBoxWatermark->isVisible());
    QVERIFY(Simulation->WatermarkSwitchedOn());

    QImage source(1280, 720, QImage::Format_RGB32);
    source.fill(Qt::white);
    const QImage out = Simulation->Render(source);
    QCOMPARE(out.size(), QSize(320, 240));
    // Fit: 320x180 with black bars of 30 rows.
    QCOMPARE(out.pixelColor(160, 5), QColor(Qt::black));
    QCOMPARE(out.pixelColor(160, 234), QColor(Qt::black));
    QCOMPARE(out.pixelColor(5, 40), QColor(Qt::white));
    // The mark: source (1160..1259, 660..709), a quarter of that in the picture.
    QCOMPARE(out.pixelColor(302, 200), QColor(Qt::blue));
    QCOMPARE(out.pixelColor(285, 200), QColor(Qt::white));
    const vc::TPreviewGeometry g = vc::PreviewGeometry(Simulation->Settings(1280, 720));
    QCOMPARE(g.WatermarkOffset, QPoint(1160, 660));

    // Switched off: no mark.
    Tick(Panel->CheckBoxWatermark, false);
    QCOMPARE(Simulation->Render(source).pixelColor(302, 200), QColor(Qt::white));
    QVERIFY(Simulation->Render(QImage()).isNull());
  }
};

QTEST_MAIN(OutputSimulationTest)
#include "output_simulation_test.moc"
