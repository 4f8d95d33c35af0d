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
#include "widgets/window_prompts.h"
#include "window/panel_wiring.h"
#include "window_driver.h"

// The panel's controls, found by object name as in the window.
struct TPanelControls {
  // A reference, not an owner. Controls() builds a fresh one from *Panel for each use, so this
  // must not outlive the panel that init() creates.
  vc::TOutputPanel& Panel;
  template <class T>
  T* Find(const char* name) const {
    // Looks up a child of the panel by object name, the same name the window uses, so a renamed
    // control makes the lookup come back empty.
    return vc::TWindowDriver::FindIn<T>(Panel, QString::fromLatin1(name));
  }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  QSpinBox* Spin(const char* name) const { return Find<QSpinBox>(name); }
};

using Change = std::function<void(const TPanelControls&)>;
// Registers the std::function type so it can sit in a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Change)

class OutputSimulationTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  // Owns the panel through Qt parenting: Panel is created with Window as its parent, so resetting
  // Window also deletes Panel.
  std::unique_ptr<QWidget> Window;
  vc::TOutputPanel* Panel = nullptr;
  // The tests fill FilesToOpen before clicking the picture button. Afterwards they read LastFilter
  // and Asked to see what the file dialog was given and whether any question was put.
  TAnsweringPrompts Prompts;
  std::unique_ptr<vc::TWindowPrompts> WindowPrompts;
  std::unique_ptr<vc::TOutputSimulation> Simulation;
  // Counts PreviewChanged signals from the simulation. It is zeroed in init() and again inside
  // tests, so that only the step under test is counted.
  int Refreshes = 0;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }
  TPanelControls Controls() const { return {*Panel}; }
  template <class T>
  T* Find(const char* name) const {
    return Controls().Find<T>(name);
  }
  QCheckBox* Watermark() const { return Find<QCheckBox>("CheckBoxWatermark"); }
  QLineEdit* WatermarkPath() const { return Find<QLineEdit>("EditPathWatermark"); }
  QToolButton* WatermarkButton() const { return Find<QToolButton>("BtnPathWatermark"); }

  // Draws a solid block of the given size and colour and saves it as a PNG in the temporary
  // folder. It returns the path, or an empty string if saving failed.
  QString SaveMark(const QString& name, QSize size, QColor colour) {
    QImage mark(size, QImage::Format_ARGB32);
    mark.fill(colour);
    const QString path = Path(name);
    return mark.save(path, "PNG") ? path : QString();
  }

 private slots:
  // Each test starts with a new window, panel and simulation. The simulation is given the panel
  // and the prompts first, then WireSimulation connects the panel's controls to it, and only then
  // does the counter listen.
  void init() {
    QVERIFY(Dir.isValid());
    Window = std::make_unique<QWidget>();
    Panel = new vc::TOutputPanel(Window.get());
    Panel->FillFormatList();
    // Clears answers and records left by the previous test.
    Prompts = TAnsweringPrompts();
    Refreshes = 0;
    WindowPrompts = std::make_unique<vc::TWindowPrompts>(Prompts, *Window);
    Simulation = std::make_unique<vc::TOutputSimulation>(
        vc::TOutputSimulation::TLinks{.Output = Panel, .Prompts = WindowPrompts.get()});
    vc::WireSimulation(*Panel, *Simulation);
    connect(Simulation.get(), &vc::TOutputSimulation::PreviewChanged, this, [this] { ++Refreshes; });
    // The window is shown so that visibility checks, such as the hidden watermark page in
    // renderFollowsThePanel, mean something.
    Window->show();
  }
  // The simulation and prompts are dropped before the window because they were given the panel and
  // the window. The window goes last and takes the panel with it.
  void cleanup() {
    Simulation.reset();
    WindowPrompts.reset();
    Window.reset();
  }

  // The watermark controls start disabled. Ticking the box enables all five of them and costs
  // exactly one redraw.
  void checkBoxWatermarkEnablesItsControls() {
    QVERIFY(!WatermarkPath()->isEnabled());
    QVERIFY(!Find<QDoubleSpinBox>("SpinSizeScale")->isEnabled());
    Tick(Watermark(), true);
    QCOMPARE(Refreshes, 1);
    for (QWidget* control : std::initializer_list<QWidget*>{WatermarkPath(), Find<QComboBox>("ComboBoxPostion"),
                                                            Find<QSpinBox>("SpinEditX"), Find<QSpinBox>("SpinEditY"),
                                                            Find<QDoubleSpinBox>("SpinSizeScale")})
      QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    // A task shown with the mark off: the controls close, nothing is redrawn.
    vc::TCusOutputOptions shown;
    // Starts from what the panel already shows, so the only difference written back is
    // WatermarkActive.
    Panel->ReadSettings(shown);
    shown.WatermarkActive = false;
    Panel->WriteSettings(shown);
    // Still 1: writing a task's settings closes the controls but does not redraw.
    QCOMPARE(Refreshes, 1);
    QVERIFY(!WatermarkPath()->isEnabled());
    QVERIFY(!Find<QSpinBox>("SpinEditX")->isEnabled());
  }

  void pictureButton() {
    Tick(Watermark(), true);
    // Zeroed so that only the picture load is counted below.
    Refreshes = 0;
    // A picture that loads: the edit shows it and the preview redraws.
    const QString good = SaveMark("logo.png", QSize(40, 20), Qt::red);
    Prompts.FilesToOpen = {good};
    WatermarkButton()->click();
    QCOMPARE(WatermarkPath()->text(), good);
    QCOMPARE(Simulation->WatermarkImage().size(), QSize(40, 20));
    QCOMPARE(Refreshes, 1);
    // The dialog filter must name each of these patterns, in both cases for PNG, and must begin
    // with "Images (".
    for (const char* pattern : {"*.png", "*.PNG", "*.bmp", "*.jpg", "*.gif", "*.psd", "*.ico"})
      QVERIFY2(Prompts.LastFilter.contains(QLatin1String(pattern)), qPrintable(Prompts.LastFilter));
    QVERIFY(Prompts.LastFilter.startsWith("Images ("));

    // Cancelled: nothing changes.
    Prompts.FilesToOpen.clear();
    // An empty FilesToOpen stands for a cancelled dialog, which leaves both the path and the
    // loaded picture in place.
    WatermarkButton()->click();
    QCOMPARE(WatermarkPath()->text(), good);
    QVERIFY(!Simulation->WatermarkImage().isNull());

    // A file that is no picture, and one that is gone: the edit is emptied,
    // the picture with it, and nobody is asked anything.
    QFile broken(Path("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    // For each bad file, the good path is typed first so that there is a loaded picture to lose.
    // Each bad choice then empties the edit and redraws once.
    for (const QString& bad : {Path("broken.png"), Path("missing.png")}) {
      Type(WatermarkPath(), good);
      QVERIFY(!Simulation->WatermarkImage().isNull());
      Refreshes = 0;
      Prompts.FilesToOpen = {bad};
      WatermarkButton()->click();
      QCOMPARE(WatermarkPath()->text(), QString());
      QVERIFY(Simulation->WatermarkImage().isNull());
      QCOMPARE(Refreshes, 1);
    }
    // Bad files are handled without asking the person anything.
    QVERIFY(Prompts.Asked.isEmpty());
    QVERIFY(QFile::exists(Path("broken.png")));  // the chosen file is left alone
  }

  // A path typed in, or restored with a task, is the picture shown.
  void pathTypedIn() {
    // Typing a valid path loads the 12x8 picture with one redraw. Appending "x" names a file that
    // does not exist, which leaves no picture.
    const QString mark = SaveMark("typed.png", QSize(12, 8), Qt::green);
    Type(WatermarkPath(), mark);
    QCOMPARE(Simulation->WatermarkImage().size(), QSize(12, 8));
    QCOMPARE(Refreshes, 1);
    Type(WatermarkPath(), mark + "x");
    QVERIFY(Simulation->WatermarkImage().isNull());
  }

  // Each row is a change made through the controls, paired with whether it must redraw the
  // preview.
  void everySettingOfThePictureRedraws_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("redraws");
    QTest::newRow("frame size") << Change([](const TPanelControls& p) { Choose(p.Combo("ComboBoxFrameSize"), 3); })
                                << true;
    QTest::newRow("resize mode") << Change([](const TPanelControls& p) { p.Find<QRadioButton>("RadioGroupSize2")->click(); })
                                 << true;
    QTest::newRow("margin x") << Change([](const TPanelControls& p) { p.Spin("SpinEditX")->setValue(30); }) << true;
    QTest::newRow("margin y") << Change([](const TPanelControls& p) { p.Spin("SpinEditY")->setValue(30); }) << true;
    QTest::newRow("scale") << Change([](const TPanelControls& p) { p.Find<QDoubleSpinBox>("SpinSizeScale")->setValue(2.5); }) << true;
    QTest::newRow("flip") << Change([](const TPanelControls& p) { Choose(p.Combo("ComboBoxFlip"), 2); }) << true;
    QTest::newRow("position") << Change([](const TPanelControls& p) { Choose(p.Combo("ComboBoxPostion"), 4); })
                              << true;
    QTest::newRow("rotation") << Change([](const TPanelControls& p) { Choose(p.Combo("ComboBoxRotate"), 1); }) << true;
    // The profile decides, not how the box looks: a device row does not turn.
    QTest::newRow("rotation on a format that does not turn") << Change([](const TPanelControls& p) {
      Choose(p.Combo("ComboBoxFormat"), 6);
      p.Panel.ApplyFormatLayout();
      p.Combo("ComboBoxRotate")->setEnabled(true);
      Choose(p.Combo("ComboBoxRotate"), 1);
    }) << false;
    // The audio encoder does not affect the picture, so choosing one must not redraw.
    QTest::newRow("audio encoder") << Change([](const TPanelControls& p) { Choose(p.Combo("ComboBoxAudioEncoder"), 1); })
                                   << false;
  }
  void everySettingOfThePictureRedraws() {
    QFETCH(Change, change);
    QFETCH(bool, redraws);
    // Refreshes > 0 rather than an exact count, so a change that redraws more than once still
    // passes.
    change(Controls());
    QCOMPARE(Refreshes > 0, redraws);
    // Never while the window shows a task's settings.
    Refreshes = 0;
    // The second half checks that writing a task with a different frame size and margin changes
    // the controls without any redraw.
    vc::TCusOutputOptions shown;
    Panel->ReadSettings(shown);
    shown.FrameSize = Find<QComboBox>("ComboBoxFrameSize")->itemText(1);
    shown.WatermarkMarginX = 70;
    Panel->WriteSettings(shown);
    // Proves the write reached the control, so the zero below is not just an ignored write.
    QCOMPARE(Find<QSpinBox>("SpinEditX")->value(), 70);
    QCOMPARE(Refreshes, 0);
  }

  // The picture drawn from what the panel shows: device row at 320x240,
  // Fit, the mark at Right - Bottom with margins; the mark counts even when
  // its page is not the one in front.
  void renderFollowsThePanel() {
    Choose(Find<QComboBox>("ComboBoxFormat"), 6);
    // Fills the panel's lists from entries 0 and 1 of profile 6 before the layout is applied, so
    // that index 1 of the frame-size list is 320x240.
    Panel->ApplyProfileLists(vc::ProfileField(6, 0), vc::ProfileField(6, 1));
    Panel->ApplyFormatLayout();
    Choose(Find<QComboBox>("ComboBoxFrameSize"), 1);
    QCOMPARE(Find<QComboBox>("ComboBoxFrameSize")->currentText(), QString("320x240"));
    // Index 2 is the Fit mode named in the comment above.
    Panel->SetResizeIndex(2);
    Tick(Watermark(), true);
    Type(WatermarkPath(), SaveMark("blue.png", QSize(100, 50), Qt::blue));
    Choose(Find<QComboBox>("ComboBoxPostion"), 8);
    Find<QSpinBox>("SpinEditX")->setValue(20);
    Find<QSpinBox>("SpinEditY")->setValue(10);
    // Showing page 0 hides the watermark page. The mark must still count as switched on.
    Find<QTabWidget>("PageControlVideo")->setCurrentIndex(0);
    QVERIFY(!Watermark()->isVisible());
    QVERIFY(Simulation->WatermarkSwitchedOn());

    QImage source(1280, 720, QImage::Format_RGB32);
    source.fill(Qt::white);
    const QImage out = Simulation->Render(source);
    // Fit with 1280x720 into 320x240 scales by 320/1280 = 0.25, giving 320x180. That leaves
    // (240-180)/2 = 30 black rows above and below, so rows 5 and 234 are black and row 40 shows
    // the white source.
    QCOMPARE(out.size(), QSize(320, 240));
    // Fit: 320x180 with black bars of 30 rows.
    QCOMPARE(out.pixelColor(160, 5), QColor(Qt::black));
    QCOMPARE(out.pixelColor(160, 234), QColor(Qt::black));
    QCOMPARE(out.pixelColor(5, 40), QColor(Qt::white));
    // The mark: source (1160..1259, 660..709), a quarter of that in the picture.
    QCOMPARE(out.pixelColor(302, 200), QColor(Qt::blue));
    QCOMPARE(out.pixelColor(285, 200), QColor(Qt::white));
    // Settings(1280, 720) gives the geometry in source pixels, before any scaling.
    const vc::TPreviewGeometry g = vc::PreviewGeometry(Simulation->Settings(1280, 720));
    QCOMPARE(g.WatermarkOffset, QPoint(1160, 660));

    // Switched off: no mark.
    Tick(Watermark(), false);
    QCOMPARE(Simulation->Render(source).pixelColor(302, 200), QColor(Qt::white));
    // A null source renders to a null image rather than a blank frame.
    QVERIFY(Simulation->Render(QImage()).isNull());
  }
};

QTEST_MAIN(OutputSimulationTest)
#include "output_simulation_test.moc"
