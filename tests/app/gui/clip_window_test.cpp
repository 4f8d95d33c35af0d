// The clip in the main window across tasks: it is stored with the task it
// belongs to and comes back when that task is shown again, and the auto cut
// runs from the window in the language in use.
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cmath>
#include <memory>

#include "clip/clip_controller.h"
#include "clip/frm_auto_cut.h"
#include "widgets/track_selection.h"
#include "core/message_texts.h"
#include "core/qt_main_thread_bridge.h"
#include "preview/source_preview.h"
#include "tasks/output_panel.h"
#include "tasks/source_panel.h"
#include "tasks/task_item.h"
#include "window/main_window.h"
#include "answering_prompts.h"
#include "test_window_places.h"

using namespace vc;

namespace {

constexpr qint64 Sec = 1'000'000;

QString BinDir() { return qEnvironmentVariable("VC_TEST_BIN_DIR"); }

bool MakeSource(const QString& path, int seconds) {
  QProcess encode;
  encode.start(QDir(BinDir()).filePath("cli/video-encode"),
               {"-y", "-f", "lavfi", "-i", QString("testsrc2=size=160x120:rate=10:duration=%1").arg(seconds),
                "-c:v", "mpeg4", "-g", "20", path});
  return encode.waitForFinished(120000) && encode.exitCode() == 0;
}

}  // namespace

class ClipWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TQtMainThreadBridge> FBridge;
  QTemporaryDir FMedia;
  QString FShort, FLong;  // 20 s and 30 s
  std::unique_ptr<QTemporaryDir> FHome;
  std::unique_ptr<TAnsweringPrompts> FPrompts;
  std::unique_ptr<TMainWindow> FWindow;

  TOutputPanel& Output() { return FWindow->OutputPanel(); }
  TClipController& Clip() { return FWindow->Clip(); }
  QTreeWidget* List() { return FWindow->SourcePanel().ListViewFiles; }
  TTaskItem* Row(int i) { return TTaskItem::From(List()->topLevelItem(i)); }
  QSlider* Track() { return FWindow->SourcePanel().TrackBarPlay; }

  // The preview's thread has shown what was asked of it.
  void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!FWindow->Preview().Busy(), 60000); }

  void Select(int row) {
    List()->setCurrentItem(Row(row));
    Row(row)->setSelected(true);
    Settle();
  }

  void Click(QAbstractButton* button) {
    button->click();
    Settle();
  }

  // The user drags the handle to time t and lets go there: while held the
  // handle stays under the mouse.
  void DragTo(qint64 t) {
    Track()->setSliderDown(true);
    const int dropped =
        int(std::llround(double(t) / double(FWindow->Preview().SourceDuration()) * Track()->maximum()));
    Track()->setValue(dropped);
    FWindow->Preview().FlushTrackChange();
    QCOMPARE(Track()->value(), dropped);
    Settle();
    QCOMPARE(Track()->value(), dropped);
    Track()->setSliderDown(false);
  }

  void MoveTo(qint64 t) {
    Track()->setValue(int(std::llround(double(t) / double(FWindow->Preview().SourceDuration()) * Track()->maximum())));
    FWindow->Preview().FlushTrackChange();
    Settle();
  }

  void Open(const QString& languagesFolder) {
    FHome = std::make_unique<QTemporaryDir>();
    QVERIFY(FHome->isValid());
    FPrompts = std::make_unique<TAnsweringPrompts>();
    TMainWindowPlaces places = TestWindowPlaces(FHome->path());
    places.LanguagesFolder = languagesFolder;
    FWindow = std::make_unique<TMainWindow>(*FPrompts, places);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FPrompts->FilesToOpen = {FShort, FLong};
    FWindow->SourcePanel().BtnAdd->click();
    QTRY_COMPARE_WITH_TIMEOUT(FWindow->PendingProbes(), 0, 60000);
    QCOMPARE(List()->topLevelItemCount(), 2);
    QCOMPARE(FWindow->CurrentItem(), Row(1));
    Settle();
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    FBridge = std::make_unique<TQtMainThreadBridge>();
    QVERIFY(FMedia.isValid());
    FShort = FMedia.filePath("short.mp4");
    FLong = FMedia.filePath("long.mp4");
    QVERIFY(MakeSource(FShort, 20));
    QVERIFY(MakeSource(FLong, 30));
  }

  void cleanup() {
    FWindow.reset();
    FPrompts.reset();
    FHome.reset();
    Messages() = TMessageTexts::EnglishDefaults();
  }

  void cleanupTestCase() { FBridge.reset(); }

  void clip_travels_with_its_task() {
    Open(QString());
    Select(0);
    QCOMPARE(FWindow->Preview().SourceDuration(), 20 * Sec);
    Output().CheckBoxCut->click();
    MoveTo(4 * Sec);  // track moves land on key frames (every 2 s)
    Click(Output().BtnSetStart);
    MoveTo(12 * Sec);
    Click(Output().BtnSetEnd);
    const int selStart = Clip().Selection().SelStart(), selEnd = Clip().Selection().SelEnd();
    QVERIFY(selStart > 0 && selEnd > selStart && selEnd < Track()->maximum());
    QCOMPARE(Row(0)->text(TSourcePanel::ColClipTime), QString("00:00:08.000"));

    // Another source: no clip, nothing marked, the cut off.
    Select(1);
    QCOMPARE(FWindow->CurrentItem(), Row(1));
    QVERIFY(!Output().CheckBoxCut->isChecked());
    QVERIFY(!Clip().Clip().StartSet());
    QVERIFY(!Clip().Clip().EndSet());
    QCOMPARE(Clip().Selection().SelEnd(), 0);
    QCOMPARE(Output().LabelStart->text(), QString("N/A"));
    QVERIFY(!Output().BtnSetStart->isEnabled());
    QCOMPARE(Row(0)->text(TSourcePanel::ColClipTime), QString("00:00:08.000"));
    QCOMPARE(Row(1)->text(TSourcePanel::ColClipTime), QString("00:00:30.000"));

    // Back: the clip, its marks and labels return.
    Select(0);
    QVERIFY(Output().CheckBoxCut->isChecked());
    QVERIFY(Output().BtnGotoEnd->isEnabled());
    QCOMPARE(Clip().Clip().ClipStart, 4 * Sec);
    QCOMPARE(Clip().Clip().ClipEnd, 12 * Sec);
    QCOMPARE(Clip().Selection().SelStart(), selStart);
    QCOMPARE(Clip().Selection().SelEnd(), selEnd);
    QCOMPARE(Output().LabelStart->text(), QString("00:00:04.000"));
    QCOMPARE(Output().LabelEnd->text(), QString("00:00:12.000"));
    QCOMPARE(Row(0)->text(TSourcePanel::ColClipTime), QString("00:00:08.000"));
    Click(Output().BtnGotoStart);
    QCOMPARE(FWindow->Preview().CurrentPTS(), 4 * Sec);
    Click(Output().BtnGotoEnd);
    QCOMPARE(FWindow->Preview().CurrentPTS(), 12 * Sec);
  }

  // A drag shows the key frame nearest the time dropped on (key frames
  // every 2 s); let go, the handle moves to that picture, and Start, End,
  // the band and the clip all take the picture's time.
  void drag_puts_handle_band_and_clip_on_the_picture() {
    Open(QString());
    Select(0);
    Output().CheckBoxCut->click();
    const TSourcePreview& preview = FWindow->Preview();
    struct TDrop {
      qint64 At, Shown;
      QPushButton* Button;
    };
    for (const TDrop& drop : {TDrop{5 * Sec, 6 * Sec, Output().BtnSetStart}, TDrop{9 * Sec, 10 * Sec, Output().BtnSetEnd},
                              TDrop{15'300'000, 16 * Sec, Output().BtnSetEnd}}) {
      DragTo(drop.At);
      QCOMPARE(preview.CurrentPTS(), drop.Shown);
      QCOMPARE(preview.TrackTime(Track()->value()), drop.Shown);
      Click(drop.Button);
    }
    QCOMPARE(Clip().Clip().ClipStart, 6 * Sec);
    QCOMPARE(Clip().Clip().ClipEnd, 16 * Sec);
    QCOMPARE(preview.TrackTime(Clip().Selection().SelStart()), 6 * Sec);
    QCOMPARE(preview.TrackTime(Clip().Selection().SelEnd()), 16 * Sec);
    QCOMPARE(Output().LabelStart->text(), QString("00:00:06.000"));
    QCOMPARE(Output().LabelEnd->text(), QString("00:00:16.000"));
    QCOMPARE(Row(0)->text(TSourcePanel::ColClipTime), QString("00:00:10.000"));

    // A one-step move from there is taken from the picture, not from where
    // the handle was dropped.
    Track()->setValue(Track()->value() + 1);
    FWindow->Preview().FlushTrackChange();
    Settle();
    QCOMPARE(preview.CurrentPTS(), 16'100'000);
    QCOMPARE(preview.TrackTime(Track()->value()), 16'100'000);
  }

  // The whole source's end lies past its last picture's time: going there
  // shows the last picture and reports nothing.
  void go_to_end_of_the_whole_source() {
    Open(QString());
    Output().CheckBoxCut->click();
    QCOMPARE(Clip().Clip().ClipEnd, 30 * Sec);
    Click(Output().BtnGotoEnd);
    QVERIFY2(FPrompts->Asked.isEmpty(), qPrintable(FPrompts->Asked.value(0).Text));
    QCOMPARE(FWindow->Preview().CurrentPTS(), 29'900'000);
    Click(Output().BtnGotoStart);
    QVERIFY(FPrompts->Asked.isEmpty());
    QCOMPARE(FWindow->Preview().CurrentPTS(), 0);
  }

  void auto_cut_from_the_window_in_german() {
    Open(QDir(BinDir()).filePath("app/Languages/"));
    QAction* german = FWindow->PopupMenuLanguage->findChild<QAction*>("PM_German");
    QVERIFY(german);
    german->trigger();
    QCOMPARE(FWindow->CurrentLanguage(), QString("German"));
    Select(0);  // the short task is stored when it is left
    Select(1);
    Output().CheckBoxCut->click();
    QVERIFY(Output().BtnAutoCut->isEnabled());

    QString title, head, apply;
    bool centred = false;
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TFrmAutoCut*>(QApplication::activeModalWidget());
      if (!form) return;
      title = form->windowTitle();
      head = form->LabelTop->text();
      apply = form->CheckBoxApply->text();
      centred = (form->geometry().center() - FWindow->frameGeometry().center()).manhattanLength() <= 4;
      form->SpinEditHead->setValue(2);
      form->SpinEditEnd->setValue(3);
      form->CheckBoxApply->setChecked(true);
      form->BtnOk->click();
    });
    Click(Output().BtnAutoCut);
    QCOMPARE(title, Output().BtnAutoCut->text());
    QVERIFY(title != QString("Auto Cut"));
    QVERIFY2(!head.isEmpty() && head != QString("Cut from head:"), qPrintable(head));
    QVERIFY2(apply != QString("Apply to all tasks"), qPrintable(apply));
    QVERIFY(centred);

    QCOMPARE(Output().LabelStart->text(), QString("00:00:02.000"));
    QCOMPARE(Output().LabelEnd->text(), QString("00:00:27.000"));
    QCOMPARE(Row(1)->text(TSourcePanel::ColClipTime), QString("00:00:25.000"));
    QCOMPARE(Row(0)->text(TSourcePanel::ColClipTime), QString("00:00:15.000"));
    const TCusOutputOptions other = FWindow->RecordOf(Row(0));
    QVERIFY(other.CutEnabled && other.CutChecked);
    QCOMPARE(other.ClipStart, 2 * Sec);
    QCOMPARE(other.ClipEnd, 17 * Sec);
    // The other task shows its cut when selected.
    Select(0);
    QVERIFY(Output().CheckBoxCut->isChecked());
    QCOMPARE(Output().LabelEnd->text(), QString("00:00:17.000"));
    QCOMPARE(Clip().Selection().SelEnd(), other.TrackSelEnd);
  }
};

QTEST_MAIN(ClipWindowTest)
#include "clip_window_test.moc"
