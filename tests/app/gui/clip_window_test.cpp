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
#include "widgets/track_selection.h"
#include "core/message_texts.h"
#include "preview/source_preview.h"
#include "window_driver.h"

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

  QTemporaryDir FMedia;
  QString FShort, FLong;  // 20 s and 30 s
  std::unique_ptr<TWindowDriver> FWindow;

  TWindowDriver& W() { return *FWindow; }
  TAnsweringPrompts& Prompts() { return W().Prompts(); }
  TSourcePreview& Preview() { return W().Preview(); }
  TClipState Clip() { return W().ClipState(); }
  TTrackSelection& Selection() { return *W().Find<TTrackSelection>(QStringLiteral("TrackBarSelection")); }
  QSlider* Track() { return W().Find<QSlider>(QStringLiteral("TrackBarPlay")); }
  QCheckBox* Cut() { return W().Find<QCheckBox>(QStringLiteral("CheckBoxCut")); }
  QPushButton* Button(const char* name) { return W().Find<QPushButton>(QString::fromLatin1(name)); }
  QString LabelText(const char* name) { return W().Find<QLabel>(QString::fromLatin1(name))->text(); }
  QString ClipTime(int row) { return W().RowText(row, TWindowDriver::ColClipTime); }

  // The preview's thread has shown what was asked of it.
  void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!Preview().Busy(), 60000); }

  void Select(int row) { W().SelectRow(row); }

  void Click(const char* button) {
    Button(button)->click();
    Settle();
  }

  // The user drags the handle to time t and lets go there: while held the
  // handle stays under the mouse.
  void DragTo(qint64 t) {
    Track()->setSliderDown(true);
    const int dropped =
        int(std::llround(double(t) / double(Preview().SourceDuration()) * Track()->maximum()));
    Track()->setValue(dropped);
    Preview().FlushTrackChange();
    QCOMPARE(Track()->value(), dropped);
    Settle();
    QCOMPARE(Track()->value(), dropped);
    Track()->setSliderDown(false);
  }

  void MoveTo(qint64 t) {
    Track()->setValue(int(std::llround(double(t) / double(Preview().SourceDuration()) * Track()->maximum())));
    Preview().FlushTrackChange();
    Settle();
  }

  void Open(const QString& languagesFolder) {
    TWindowOptions options;
    options.LanguagesFolder = languagesFolder;
    options.Show = true;
    FWindow = std::make_unique<TWindowDriver>(options);
    W().Start();
    Prompts().FilesToOpen = {FShort, FLong};
    W().Click(QStringLiteral("BtnAdd"));
    QTRY_COMPARE_WITH_TIMEOUT(W().PendingProbes(), 0, 60000);
    QCOMPARE(W().TaskCount(), 2);
    QCOMPARE(W().CurrentRow(), 1);
    Settle();
  }

 private slots:
  void initTestCase() {
    QVERIFY(FMedia.isValid());
    FShort = FMedia.filePath("short.mp4");
    FLong = FMedia.filePath("long.mp4");
    QVERIFY(MakeSource(FShort, 20));
    QVERIFY(MakeSource(FLong, 30));
  }

  void cleanup() {
    FWindow.reset();
    Messages() = TMessageTexts::EnglishDefaults();
  }

  void clip_travels_with_its_task() {
    Open(QString());
    Select(0);
    QCOMPARE(Preview().SourceDuration(), 20 * Sec);
    Cut()->click();
    MoveTo(4 * Sec);  // track moves land on key frames (every 2 s)
    Click("BtnSetStart");
    MoveTo(12 * Sec);
    Click("BtnSetEnd");
    const int selStart = Selection().SelStart(), selEnd = Selection().SelEnd();
    QVERIFY(selStart > 0 && selEnd > selStart && selEnd < Track()->maximum());
    QCOMPARE(ClipTime(0), QString("00:00:08.000"));

    // Another source: no clip, nothing marked, the cut off.
    Select(1);
    QCOMPARE(W().CurrentRow(), 1);
    QVERIFY(!Cut()->isChecked());
    QVERIFY(!Clip().StartSet());
    QVERIFY(!Clip().EndSet());
    QCOMPARE(Selection().SelEnd(), 0);
    QCOMPARE(LabelText("LabelStart"), QString("N/A"));
    QVERIFY(!Button("BtnSetStart")->isEnabled());
    QCOMPARE(ClipTime(0), QString("00:00:08.000"));
    QCOMPARE(ClipTime(1), QString("00:00:30.000"));

    // Back: the clip, its marks and labels return.
    Select(0);
    QVERIFY(Cut()->isChecked());
    QVERIFY(Button("BtnGotoEnd")->isEnabled());
    QCOMPARE(Clip().ClipStart, 4 * Sec);
    QCOMPARE(Clip().ClipEnd, 12 * Sec);
    QCOMPARE(Selection().SelStart(), selStart);
    QCOMPARE(Selection().SelEnd(), selEnd);
    QCOMPARE(LabelText("LabelStart"), QString("00:00:04.000"));
    QCOMPARE(LabelText("LabelEnd"), QString("00:00:12.000"));
    QCOMPARE(ClipTime(0), QString("00:00:08.000"));
    Click("BtnGotoStart");
    QCOMPARE(Preview().CurrentPTS(), 4 * Sec);
    Click("BtnGotoEnd");
    QCOMPARE(Preview().CurrentPTS(), 12 * Sec);
  }

  // A drag shows the key frame nearest the time dropped on (key frames
  // every 2 s); let go, the handle moves to that picture, and Start, End,
  // the band and the clip all take the picture's time.
  void drag_puts_handle_band_and_clip_on_the_picture() {
    Open(QString());
    Select(0);
    Cut()->click();
    const TSourcePreview& preview = Preview();
    struct TDrop {
      qint64 At, Shown;
      const char* Button;
    };
    for (const TDrop& drop : {TDrop{5 * Sec, 6 * Sec, "BtnSetStart"}, TDrop{9 * Sec, 10 * Sec, "BtnSetEnd"},
                              TDrop{15'300'000, 16 * Sec, "BtnSetEnd"}}) {
      DragTo(drop.At);
      QCOMPARE(preview.CurrentPTS(), drop.Shown);
      QCOMPARE(preview.TrackTime(Track()->value()), drop.Shown);
      Click(drop.Button);
    }
    QCOMPARE(Clip().ClipStart, 6 * Sec);
    QCOMPARE(Clip().ClipEnd, 16 * Sec);
    QCOMPARE(preview.TrackTime(Selection().SelStart()), 6 * Sec);
    QCOMPARE(preview.TrackTime(Selection().SelEnd()), 16 * Sec);
    QCOMPARE(LabelText("LabelStart"), QString("00:00:06.000"));
    QCOMPARE(LabelText("LabelEnd"), QString("00:00:16.000"));
    QCOMPARE(ClipTime(0), QString("00:00:10.000"));

    // A one-step move from there is taken from the picture, not from where
    // the handle was dropped.
    Track()->setValue(Track()->value() + 1);
    Preview().FlushTrackChange();
    Settle();
    QCOMPARE(preview.CurrentPTS(), 16'100'000);
    QCOMPARE(preview.TrackTime(Track()->value()), 16'100'000);
  }

  // The whole source's end lies past its last picture's time: going there
  // shows the last picture and reports nothing.
  void go_to_end_of_the_whole_source() {
    Open(QString());
    Cut()->click();
    QCOMPARE(Clip().ClipEnd, 30 * Sec);
    Click("BtnGotoEnd");
    QVERIFY2(Prompts().Asked.isEmpty(), qPrintable(Prompts().Asked.value(0).Text));
    QCOMPARE(Preview().CurrentPTS(), 29'900'000);
    Click("BtnGotoStart");
    QVERIFY(Prompts().Asked.isEmpty());
    QCOMPARE(Preview().CurrentPTS(), 0);
  }

  void auto_cut_from_the_window_in_german() {
    Open(QDir(BinDir()).filePath("app/Languages/"));
    W().ChooseLanguage(QStringLiteral("German"));
    QCOMPARE(W().CurrentLanguage(), QString("German"));
    Select(0);  // the short task is stored when it is left
    Select(1);
    Cut()->click();
    QVERIFY(Button("BtnAutoCut")->isEnabled());

    QString title, head, apply;
    bool centred = false;
    QTimer::singleShot(0, [&] {
      QWidget* form = TWindowDriver::AutoCutDialog();
      if (!form) return;
      auto* applyBox = TWindowDriver::FindIn<QCheckBox>(*form, QStringLiteral("CheckBoxApply"));
      title = form->windowTitle();
      head = TWindowDriver::FindIn<QLabel>(*form, QStringLiteral("LabelTop"))->text();
      apply = applyBox->text();
      centred = (form->geometry().center() - W().Window().frameGeometry().center()).manhattanLength() <= 4;
      TWindowDriver::FindIn<QSpinBox>(*form, QStringLiteral("SpinEditHead"))->setValue(2);
      TWindowDriver::FindIn<QSpinBox>(*form, QStringLiteral("SpinEditEnd"))->setValue(3);
      Tick(applyBox, true);
      TWindowDriver::FindIn<QPushButton>(*form, QStringLiteral("BtnOk"))->click();
    });
    Click("BtnAutoCut");
    QCOMPARE(title, Button("BtnAutoCut")->text());
    QVERIFY(title != QString("Auto Cut"));
    QVERIFY2(!head.isEmpty() && head != QString("Cut from head:"), qPrintable(head));
    QVERIFY2(apply != QString("Apply to all tasks"), qPrintable(apply));
    QVERIFY(centred);

    QCOMPARE(LabelText("LabelStart"), QString("00:00:02.000"));
    QCOMPARE(LabelText("LabelEnd"), QString("00:00:27.000"));
    QCOMPARE(ClipTime(1), QString("00:00:25.000"));
    QCOMPARE(ClipTime(0), QString("00:00:15.000"));
    const TCusOutputOptions other = W().Record(0);
    QVERIFY(other.CutEnabled && other.CutChecked);
    QCOMPARE(other.ClipStart, 2 * Sec);
    QCOMPARE(other.ClipEnd, 17 * Sec);
    // The other task shows its cut when selected.
    Select(0);
    QVERIFY(Cut()->isChecked());
    QCOMPARE(LabelText("LabelEnd"), QString("00:00:17.000"));
    QCOMPARE(Selection().SelEnd(), other.TrackSelEnd);
  }
};

QTEST_MAIN(ClipWindowTest)
#include "clip_window_test.moc"
