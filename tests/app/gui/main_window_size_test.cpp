// The main window as a resizable, maximisable window: the task list and the
// preview take the room, the settings panel keeps its width, nothing overlaps
// or leaves the window, the smallest size is the one the window was drawn
// for, the size and place are kept from one run to the next (clamped to the
// screen), the edges can be dragged, and the skin is drawn at the screen's
// pixel ratio. The test runs on an offscreen desktop of two screens made
// here: 1600x1000 at 100 % and, to its right, one at 200 %.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <memory>

#include "core/ini_file.h"
#include "tasks/task_list.h"
#include "window_driver.h"

using namespace vc;

namespace {

const QRect FirstScreen(0, 0, 1600, 1000);  // at 100 %; the other one is at 200 %

// Overlaps that are meant: the title strip lies under the title's controls,
// the language button over the flag and the label it opens the menu for.
bool MayOverlap(const QWidget* a, const QWidget* b) {
  const QString x = a->objectName(), y = b->objectName();
  if (x == QLatin1String("LabelFormTop") || y == QLatin1String("LabelFormTop")) return true;
  const QStringList language = {"BtnLanguage", "LabelLanguage", "ImageLanguage"};
  return language.contains(x) && language.contains(y);
}

// Every shown control of the containers lies inside its container and
// clear of its shown neighbours.
QStringList Misplaced(QWidget& window) {
  QStringList problems;
  QList<QWidget*> containers{&window};
  for (const char* name : {"PanelFace", "PanelSource", "PanelOutput"})
    containers << window.findChild<QWidget*>(QLatin1String(name));
  for (QWidget* container : containers) {
    QList<QWidget*> shown;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isWindow() && child->isVisibleTo(container)) shown << child;
    for (QWidget* child : shown)
      if (!container->rect().contains(child->geometry()))
        problems << QStringLiteral("%1 leaves %2").arg(child->objectName(), container->objectName());
    for (int i = 0; i < shown.size(); ++i)
      for (int j = i + 1; j < shown.size(); ++j)
        if (shown[i]->geometry().intersects(shown[j]->geometry()) && !MayOverlap(shown[i], shown[j]))
          problems << QStringLiteral("%1 overlaps %2").arg(shown[i]->objectName(), shown[j]->objectName());
  }
  return problems;
}

QRect InWindow(QWidget& window, const char* name) {
  QWidget* control = window.findChild<QWidget*>(QLatin1String(name));
  return control ? QRect(control->mapTo(&window, QPoint(0, 0)), control->size()) : QRect();
}

}  // namespace

class MainWindowSizeTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> FHome;

  // A window over this test's settings file, not shown.
  std::unique_ptr<TWindowDriver> MakeWindow() {
    TWindowOptions options;
    options.Home = FHome->path();
    auto window = std::make_unique<TWindowDriver>(options);
    window->Start();
    return window;
  }
  // A window on the screen at 100 %.
  std::unique_ptr<TWindowDriver> ShownWindow() {
    auto window = MakeWindow();
    window->Window().move(40, 40);
    window->Window().show();
    if (!QTest::qWaitForWindowExposed(&window->Window())) return nullptr;
    return window;
  }

 private slots:
  void initTestCase() { QCOMPARE(QGuiApplication::screens().size(), 2); }
  void init() { FHome = std::make_unique<QTemporaryDir>(); }  // a fresh settings file

  void layout_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("smallest") << QSize(842, 544);
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("wide and low") << QSize(1500, 544);
    QTest::newRow("narrow and tall") << QSize(842, 990);
  }
  void layout() {
    QFETCH(QSize, size);
    const auto driver = ShownWindow();
    QVERIFY(driver);
    QWidget* window = &driver->Window();
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    const QStringList problems = Misplaced(*window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));

    const int w = size.width(), h = size.height();
    const int extraWidth = w - 842, extraHeight = h - 544;
    // The settings panel keeps its width and keeps to the right.
    QCOMPARE(InWindow(*window, "PanelOutput"), QRect(w - 6 - 362, 44, 362, h - 64));
    // The list and the preview take the rest; the picture the larger share of the height.
    const QRect list = InWindow(*window, "ListViewFiles");
    const QRect view = InWindow(*window, "PanelViewBk");
    QCOMPARE(list.width(), 462 + extraWidth);
    QCOMPARE(view.width(), 462 + extraWidth);
    QCOMPARE(list.height() + view.height(), 164 + 214 + extraHeight);
    QVERIFY(view.height() - 214 >= list.height() - 164);
    QVERIFY(list.height() >= 164);
    QCOMPARE(InWindow(*window, "ImagePrev").size(), view.size() - QSize(2, 2));
    // The format and progress columns show whole texts; the file name takes the rest of the width.
    const int formatMore = qMin(extraWidth / 3, 80);
    const int progressMore = qMin(extraWidth / 3, 70);
    QCOMPARE(driver->TaskList()->columnWidth(TWindowDriver::ColFormat), 92 + formatMore);
    QCOMPARE(driver->TaskList()->columnWidth(TWindowDriver::ColProgress), 62 + progressMore);
    QCOMPARE(driver->TaskList()->columnWidth(TWindowDriver::ColFile),
             126 + extraWidth - formatMore - progressMore);
    // The title's controls keep to the right, the status line to the bottom.
    QCOMPARE(InWindow(*window, "BtnSysClose"), QRect(w - 34, 5, 28, 22));
    QCOMPARE(InWindow(*window, "LabelFile"), QRect(30, h - 20, w - 62, 18));
    QVERIFY(window->mask().contains(QPoint(w / 2, h / 2)));
    QVERIFY(!window->mask().contains(QPoint(w - 1, h - 1)));  // a rounded corner
  }

  // At the smallest size every control is where the window was first drawn.
  void smallestSizeKeepsThePlaces() {
    const auto driver = ShownWindow();
    QVERIFY(driver);
    QWidget* window = &driver->Window();
    window->resize(500, 300);
    QCOMPARE(window->size(), QSize(842, 544));
    const struct {
      const char* Name;
      QRect Place;
    } places[] = {
        {"BtnAdd", {6 + 262, 44 + 2, 96, 28}},        {"BtnClear", {6 + 364, 44 + 2, 96, 28}},
        {"ListViewFiles", {6, 44 + 34, 462, 164}},    {"PanelViewBk", {6, 44 + 204, 462, 214}},
        {"TrackBarPlay", {6, 44 + 422, 462, 22}},     {"LabelPTS", {6 + 2, 44 + 450, 92, 24}},
        {"BtnNextFrame", {6 + 130, 44 + 450, 30, 24}}, {"BtnPreview", {6 + 296, 44 + 448, 166, 28}},
        {"PanelOutput", {6 + 468, 44, 362, 480}},     {"LabelFile", {30, 524, 780, 18}},
        {"ImageInfo", {12, 526, 14, 14}},
    };
    for (const auto& place : places)
      QVERIFY2(InWindow(*window, place.Name) == place.Place, place.Name);
  }

  void maximiseAndRestore() {
    const auto driver = ShownWindow();
    QVERIFY(driver);
    QWidget* window = &driver->Window();
    auto* maximise = driver->Find<QToolButton>("BtnSysMaxSize");
    auto* restore = driver->Find<QToolButton>("BtnSysRestore");
    QVERIFY(maximise->isVisible());
    QVERIFY(!restore->isVisible());
    driver->Click("BtnSysMaxSize");
    QTRY_VERIFY(window->isMaximized());
    QTRY_COMPARE(window->geometry(), FirstScreen);
    QVERIFY(!maximise->isVisible());
    QVERIFY(restore->isVisible());
    QVERIFY(window->mask().isEmpty());  // square corners at the screen's edges
    const QStringList problems = Misplaced(*window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    driver->Click("BtnSysRestore");
    QTRY_VERIFY(!window->isMaximized());
    QTRY_COMPARE(window->size(), QSize(842, 544));
    QVERIFY(!window->mask().isEmpty());

    // A double click on the title does the same.
    auto* title = driver->Find<QWidget>("LabelFormTop");
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(400, 15));
    QTRY_VERIFY(window->isMaximized());
    QTest::mouseDClick(title, Qt::LeftButton, {}, QPoint(400, 15));
    QTRY_VERIFY(!window->isMaximized());
  }

  // Dragging the bottom right corner (no window manager here: the window
  // follows the mouse itself); the pointer says so over the corner.
  void dragTheCorner() {
    const auto driver = ShownWindow();
    QVERIFY(driver);
    QWidget* window = &driver->Window();
    const QPoint corner(window->width() - 2, window->height() - 2);
    QMouseEvent hover(QEvent::MouseMove, QPointF(corner), QPointF(window->mapToGlobal(corner)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &hover);
    QCOMPARE(window->cursor().shape(), Qt::SizeFDiagCursor);
    QTest::mousePress(window, Qt::LeftButton, {}, corner);
    QTest::mouseMove(window, corner + QPoint(100, 60));
    QTest::mouseRelease(window, Qt::LeftButton, {}, corner + QPoint(100, 60));
    QTRY_COMPARE(window->size(), QSize(942, 604));
    // Dragging inwards stops at the smallest size.
    const QPoint again(window->width() - 2, window->height() - 2);
    QTest::mousePress(window, Qt::LeftButton, {}, again);
    QTest::mouseMove(window, again - QPoint(400, 400));
    QTest::mouseRelease(window, Qt::LeftButton, {}, again - QPoint(400, 400));
    QTRY_COMPARE(window->size(), QSize(842, 544));
  }

  // Size, place and maximised state come back at the next start.
  void keptAcrossARestart() {
    const QRect place(120, 90, 1100, 700);
    {
      const auto driver = ShownWindow();
      QVERIFY(driver);
      QWidget& first = driver->Window();
      first.setGeometry(place);
      QTRY_COMPARE(first.geometry(), place);
      QVERIFY(driver->Close());
    }
    {
      const auto driver = MakeWindow();
      driver->Show();
      QWidget& second = driver->Window();
      QCOMPARE(second.geometry(), place);
      QVERIFY(!second.isMaximized());
      second.showMaximized();
      QTRY_VERIFY(second.isMaximized());
      QVERIFY(driver->Close());
    }
    const TIniFile ini(FHome->filePath("Options.ini"));
    QCOMPARE(ini.ReadString("Window", "Geometry", QString()), QStringLiteral("120,90,1100,700"));
    QCOMPARE(ini.ReadString("Window", "Maximized", QString()), QStringLiteral("1"));
    const auto driver = MakeWindow();
    driver->Show();
    QWidget& third = driver->Window();
    QTRY_VERIFY(third.isMaximized());
    QCOMPARE(third.normalGeometry(), place);
  }

  // A kept place off every screen (a screen that has gone), or larger than
  // the screen, comes back on the screen.
  void keptPlaceClampedToTheScreen_data() {
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QRect>("expected");
    // Off every screen: onto the primary one, as near as it can be.
    const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("far off") << "9000,9000,1000,700"
                             << QRect(primary.right() + 1 - 1000, primary.bottom() + 1 - 700, 1000, 700);
    QTest::newRow("too large") << "-50,-50,2000,1500" << FirstScreen;
    QTest::newRow("smaller than the smallest") << "10,10,300,200" << QRect(10, 10, 842, 544);
    QRect centred(0, 0, 842, 544);
    centred.moveCenter(primary.center());
    QTest::newRow("not numbers") << "a,b,c,d" << centred;
  }
  void keptPlaceClampedToTheScreen() {
    QFETCH(QString, kept);
    QFETCH(QRect, expected);
    QVERIFY(TIniFile(FHome->filePath("Options.ini")).WriteString("Window", "Geometry", kept));
    const auto driver = MakeWindow();
    QCOMPARE(driver->Window().geometry(), expected);
  }

  // On the screen at 200 % the skin is painted at twice the pixels, with the
  // picture made for that scale: the one-pixel outline is two device pixels
  // of its own colour, not a blend; the list's icons come from their
  // double-size pictures.
  void sharpAtDoubleScale() {
    QScreen* fine = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
      if (screen->name() == QLatin1String("fine")) fine = screen;
    QVERIFY(fine);
    QCOMPARE(fine->devicePixelRatio(), 2.0);
    const auto driver = MakeWindow();
    QWidget* window = &driver->Window();
    window->move(fine->geometry().topLeft() + QPoint(20, 20));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE(window->devicePixelRatioF(), 2.0);
    const QImage shot = window->grab().toImage();
    QCOMPARE(shot.size(), window->size() * 2);
    const QImage skin(QStringLiteral(":/vc/skin@2x.png"));
    QVERIFY(!skin.isNull());
    // The title band's middle, away from the corners and the controls.
    for (int y = 0; y < 8; ++y)
      QVERIFY2(shot.pixel(2 * 380, y) == skin.pixel(2 * 45, y), qPrintable(QString::number(y)));
    const QPixmap icon = TTaskList::ImageIcon(0).pixmap(QSize(16, 16), 2.0);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(QStringLiteral(":/vc/task_video@2x.png")).convertToFormat(QImage::Format_ARGB32));
  }
};

int main(int argc, char** argv) {
  // Two screens for the offscreen platform, side by side (the one named last
  // becomes the primary screen).
  const QString config = QDir::temp().filePath(
      QStringLiteral("main_window_size_test_%1.json").arg(QCoreApplication::applicationPid()));
  {
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    file.write(R"({"synchronousWindowSystemEvents": true, "windowFrameMargins": false, "screens": [
      {"name": "fine", "x": 1600, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 2},
      {"name": "plain", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "dpr": 1}]})");
  }
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
  int status = 0;
  {
    QApplication app(argc, argv);
    MainWindowSizeTest test;
    status = QTest::qExec(&test, argc, argv);
  }
  QFile::remove(config);
  return status;
}

#include "main_window_size_test.moc"
