// The panels as views: showing a task's settings announces no edit, and a
// person's edit (keys, mouse) announces itself once, with the panel holding
// the edited value.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "core/format_profiles.h"
#include "core/task_record.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"

using namespace vc;

using Edit = std::function<void(TOutputPanel&)>;
using Check = std::function<bool(const TCusOutputOptions&)>;
// Lets the edit and check functions travel through QTest data columns.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Check)

namespace {

// A task with something chosen in every part of the panel.
TCusOutputOptions ShownTask() {
  // Every part of the panel is given a value other than a fresh TCusOutputOptions, so a lost field
  // shows up on read-back.
  TCusOutputOptions task;
  task.OutputFolder = QStringLiteral("/tmp/out/");
  task.FormatIndex = 3;
  task.ResizeMode = rmFit;
  task.ChannelIndex = 2;
  task.Flip = fmHorizontal;
  task.WatermarkActive = true;
  task.WatermarkFile = QStringLiteral("/tmp/mark.png");
  task.WatermarkPosition = 8;
  task.WatermarkMarginX = 20;
  task.WatermarkScale = 1.5;
  // Both cut flags are set, so the cut box is usable and ticked; the "cut cleared" row relies on
  // that.
  task.CutEnabled = true;
  task.CutChecked = true;
  return task;
}

}  // namespace

class PanelEditsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QWidget> FWindow;
  // Owned by FWindow through Qt parenting and deleted when cleanup() resets it.
  TOutputPanel* FPanel = nullptr;

 private slots:
  void init() {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(400, 500);
    FPanel = new TOutputPanel(FWindow.get());
    // The format list is filled before any task is written, so FormatIndex has rows to select.
    FPanel->FillFormatList();
    FWindow->show();
  }
  void cleanup() { FWindow.reset(); }

  // Writes a task, then a format with different lists, then the task again, then resets and writes
  // it again. None of these steps may emit any of the three edit signals.
  void showingATaskAnnouncesNoEdit() {
    QSignalSpy edited(FPanel, &TOutputPanel::SettingsEdited);
    QSignalSpy format(FPanel, &TOutputPanel::FormatEdited);
    QSignalSpy cut(FPanel, &TOutputPanel::ClipCheckEdited);
    const TCusOutputOptions task = ShownTask();
    FPanel->WriteSettings(task);
    TCusOutputOptions other;
    other.FormatIndex = 16;  // audio only: the lists change under the controls
    FPanel->WriteSettings(other);
    FPanel->WriteSettings(task);
    FPanel->ResetSettings();
    FPanel->WriteSettings(task);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(format.count(), 0);
    QCOMPARE(cut.count(), 0);

    // After the lists changed underneath, the read-back still matches the task in every field that
    // was set.
    TCusOutputOptions read;
    FPanel->ReadSettings(read);
    QCOMPARE(read.OutputFolder, task.OutputFolder);
    QCOMPARE(read.FormatIndex, task.FormatIndex);
    QCOMPARE(read.ResizeMode, task.ResizeMode);
    QCOMPARE(read.ChannelIndex, task.ChannelIndex);
    QCOMPARE(read.Flip, task.Flip);
    QCOMPARE(read.WatermarkActive, true);
    QCOMPARE(read.WatermarkFile, task.WatermarkFile);
    QCOMPARE(read.WatermarkPosition, task.WatermarkPosition);
    QCOMPARE(read.WatermarkMarginX, task.WatermarkMarginX);
    QCOMPARE(read.WatermarkScale, task.WatermarkScale);
    QVERIFY(read.CutChecked);
  }

  // Columns: the edit, a check on the read-back settings, and the expected counts of FormatEdited
  // and ClipCheckEdited. SettingsEdited is always expected once.
  void aPersonsEditIsAnnouncedOnceAndHeld_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<Check>("held");
    QTest::addColumn<int>("formatEdits");
    QTest::addColumn<int>("cutEdits");
    QTest::newRow("encoder chosen with a key") << Edit([](TOutputPanel& p) {
      QTest::keyClick(p.ComboBoxEncoder, Qt::Key_Down);
    }) << Check([](const TCusOutputOptions& r) { return !r.VideoEncoder.isEmpty(); }) << 0 << 0;
    QTest::newRow("format chosen with a key") << Edit([](TOutputPanel& p) {
      QTest::keyClick(p.ComboBoxFormat, Qt::Key_Down);
    }) << Check([](const TCusOutputOptions& r) { return r.FormatIndex == 4; }) << 1 << 0;
    QTest::newRow("folder typed") << Edit([](TOutputPanel& p) {
      QTest::keyClick(p.EditPath, Qt::Key_End);
      // End then "2" turns "/tmp/out/" into "/tmp/out/2". The check expects the read-back folder
      // to end with a slash.
      QTest::keyClick(p.EditPath, Qt::Key_2);
    }) << Check([](const TCusOutputOptions& r) { return r.OutputFolder == "/tmp/out/2/"; }) << 0 << 0;
    QTest::newRow("watermark switched off with the mouse") << Edit([](TOutputPanel& p) {
      QTest::mouseClick(p.CheckBoxWatermark, Qt::LeftButton);
    }) << Check([](const TCusOutputOptions& r) { return !r.WatermarkActive; }) << 0 << 0;
    QTest::newRow("margin stepped with a key") << Edit([](TOutputPanel& p) {
      // From the shown 20, one Up key gives 30, so the check relies on a step of 10.
      QTest::keyClick(p.SpinEditX, Qt::Key_Up);
    }) << Check([](const TCusOutputOptions& r) { return r.WatermarkMarginX == 30; }) << 0 << 0;
    QTest::newRow("cut cleared with the mouse") << Edit([](TOutputPanel& p) {
      QTest::mouseClick(p.CheckBoxCut, Qt::LeftButton);
    }) << Check([](const TCusOutputOptions& r) { return !r.CutChecked; }) << 0 << 1;
  }
  // The task is written before the spies exist, so its writing is not counted. The watermark page
  // is brought to the front so the mouse and keys reach its controls.
  void aPersonsEditIsAnnouncedOnceAndHeld() {
    QFETCH(Edit, edit);
    QFETCH(Check, held);
    QFETCH(int, formatEdits);
    QFETCH(int, cutEdits);
    FPanel->WriteSettings(ShownTask());
    FPanel->PageControlVideo->setCurrentWidget(FPanel->TabSheetWaterMark);
    QSignalSpy edited(FPanel, &TOutputPanel::SettingsEdited);
    QSignalSpy format(FPanel, &TOutputPanel::FormatEdited);
    QSignalSpy cut(FPanel, &TOutputPanel::ClipCheckEdited);
    edit(*FPanel);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(format.count(), formatEdits);
    QCOMPARE(cut.count(), cutEdits);
    TCusOutputOptions read;
    FPanel->ReadSettings(read);
    QVERIFY(held(read));
    // The rest of the task stays as shown.
    QCOMPARE(read.ChannelIndex, 2);
    QCOMPARE(read.WatermarkPosition, 8);
  }

  // The track bar: the program's moves are quiet, the person's are heard.
  void trackBarMovesOnlyAnnounceThePersons() {
    // ShowTrack and ShowTrackPosition move the bar without a TrackMoved signal. The End key, a
    // person's move, sends exactly one, carrying 100, the first value given to ShowTrack.
    QWidget window;
    auto* source = new TSourcePanel(&window);
    window.show();
    QSignalSpy moved(source, &TSourcePanel::TrackMoved);
    source->ShowTrack(100, 40);
    source->ShowTrackPosition(60);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(source->TrackPosition(), 60);
    QTest::keyClick(source->TrackBarPlay, Qt::Key_End);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), 100);
  }
};

QTEST_MAIN(PanelEditsTest)
#include "panel_edits_test.moc"
