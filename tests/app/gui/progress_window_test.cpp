#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <cmath>

#include "answering_prompts.h"
#include "core/message_texts.h"
#include "progress/frm_press.h"
#include "progress_window_lookup.h"
#include "widgets/form_shadow.h"
#include "widgets/user_prompts.h"

using namespace vc;

namespace {

// One second in the units of the clock and of the media lengths, a million to the second: 4 * S is
// four seconds, and 30 * S is read as 30 s of media in the time-left test.
constexpr qint64 S = 1'000'000;

// The window's controls, by the object names the language files use too.
QPushButton* Button(QWidget* window, const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); }
QLabel* Label(QWidget* window, const char* name) { return window->findChild<QLabel*>(QLatin1String(name)); }
// Only the total bar is looked up; other bars, if any, are ignored.
QProgressBar* Bar(QWidget* window) { return window->findChild<QProgressBar*>(QStringLiteral("ProgressBarTotal")); }

// A rich-text tool tip as the user reads it.
QString ShownAs(const QString& tip) {
  // Parsing the tip as HTML and reading back the plain text gives what the user sees, so a tip
  // built with escaped markup reads back as the exact original string.
  QTextDocument shown;
  shown.setHtml(tip);
  return shown.toPlainText();
}

// Counts each call so a test can check that a button press reached the batch exactly once, or
// never.
struct TFakeRunControl final : IBatchRunControl {
  int Pauses = 0, Resumes = 0, Stops = 0;
  void Pause() override { ++Pauses; }
  void Resume() override { ++Resumes; }
  void Stop() override { ++Stops; }
};

// Shows the message box the real prompts would show (same parent, same
// texts), grabs it, and answers No without waiting for a user.
struct TLookingPrompts final : IUserPrompts {
  // Null until Message runs; the Readable test checks Label before it measures anything.
  QImage Label, Box;
  QMessageBox::StandardButton Message(QWidget* parent, const QString& text, const QString& caption,
                                      QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) override {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.show();
    // The short wait lets the box lay out and paint, so the grab is not blank.
    QTest::qWait(50);
    Box = box.grab().toImage();
    // The label as drawn over the box (a label grabbed alone has no background).
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
      Label = Box.copy(QRect(label->mapTo(&box, QPoint(0, 0)), label->size()));
    // Answering No leaves the batch paused and the window open; the caller closes it afterwards.
    return QMessageBox::No;
  }
  // The file and folder prompts return empty results and show no dialog.
  QStringList OpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
  QString ExistingFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

// WCAG contrast of two colours: 1 (same) to 21 (black on white).
double Contrast(QColor a, QColor b) {
  // Relative luminance: each sRGB channel is made linear and weighted, green most.
  auto luminance = [](QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // Lighter over darker, each plus 0.05: white (1) on black (0) gives 1.05 / 0.05 = 21, and equal
  // colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

  TFakeRunControl FRun;
  // Records every question asked and answers with DefaultAnswer, which init sets to No.
  TAnsweringPrompts FPrompts;
  // Raised once per Closed signal of any window opened through Show; it stands for the main window
  // being unlocked.
  int FUnlocks = 0;
  // The time the window's clock sees; init starts it at 100 s, not zero.
  qint64 FNow = 0;
  QWidget* FMain = nullptr;
  // A QPointer, so it turns null once the window is deleted rather than dangling.
  QPointer<TFrmPress> FWindow;  // the last one opened

  TProgressWindowLinks Links(const QString& language = QStringLiteral("English")) {
    TProgressWindowLinks links;
    links.RunControl = &FRun;
    links.Prompts = &FPrompts;
    links.Language = language;
    // The lambda reads FNow at each call, so moving FNow after the window opens moves the window's
    // clock too.
    links.Clock = [this] { return FNow; };
    return links;
  }

  TFrmPress* Open(const QString& language = QStringLiteral("English")) {
    return Show(Links(language));
  }

  // Opened as the batch's owner opens it; its close is counted as the main
  // window would unlock.
  TFrmPress* Show(const TProgressWindowLinks& links) {
    FWindow = new TFrmPress(links, FMain);
    FWindow->ShowOverMain(FMain->x(), FMain->y());
    // Connected per window, so FUnlocks counts the closes of every window a test opens.
    connect(FWindow, &TFrmPress::Closed, this, [this] { ++FUnlocks; });
    return FWindow;
  }

  static void Click(QPushButton* button) {
    // mouseClick on a hidden or disabled button would pass silently, so both states are checked
    // first.
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Closes a window left open by a failed test, through its own path.
  void CloseLeftOver() {
    // While running, Cancel is disabled and an outside close is refused. ShowDone puts the window
    // in its ended state, where the button is Ok and closes without a question.
    if (TFrmPress* window = fixture::ProgressWindow()) {
      window->ShowDone(0);
      Button(window, "BtnCancel")->click();
    }
    // A closed window stays until its deferred delete runs; running it here removes the window
    // before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private slots:
  void init() {
    // Resets all three counters of the fake.
    FRun = {};
    FPrompts.Asked.clear();
    // With No as the answer, a question a test did not expect leaves the batch running.
    FPrompts.DefaultAnswer = QMessageBox::No;
    FUnlocks = 0;
    FNow = 100 * S;
    FMain = new QWidget(nullptr, Qt::FramelessWindowHint);
    FMain->setObjectName(QStringLiteral("FrmDUzizudiri"));
    FMain->setWindowTitle(QStringLiteral("Video Converter"));
    // The centring test's numbers rest on this size of 842 by 544.
    FMain->setGeometry(200, 150, 842, 544);
    FMain->show();
  }
  void cleanup() {
    // Left-over windows close before their main window is deleted.
    CloseLeftOver();
    delete FMain;
    FMain = nullptr;
    QVERIFY(fixture::ProgressWindow() == nullptr);
  }

  void startsRunningCentredOnTheMainWindow() {
    TFrmPress* window = Open();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(312, 112));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
    // Centred: (842 - 312) / 2 = 265 and (544 - 112) / 2 = 216, so the window sits at (465, 366)
    // over a main window at (200, 150).
    QCOMPARE(window->pos(), FMain->pos() + QPoint((842 - 312) / 2, (544 - 112) / 2));
    QCOMPARE(Button(window, "BtnPause")->text(), QStringLiteral("Pause"));
    QVERIFY(Button(window, "BtnPause")->isEnabled());
    QVERIFY(!Button(window, "BtnCancel")->isEnabled());
    QCOMPARE(Bar(window)->value(), 0);
    // A non-empty mask means the window is shaped, not a plain rectangle.
    QVERIFY(!window->mask().isEmpty());
    QCOMPARE(fixture::ProgressWindow(), window);
    // Shown again (the next batch while it is still open) it stays where the
    // user put it.
    window->move(window->pos() + QPoint(40, -30));
    const QPoint moved = window->pos();
    window->ShowOverMain(FMain->x(), FMain->y());
    QCOMPARE(window->pos(), moved);
    // After the move the window is at (505, 336), so the offset kept is (305, 186) from the main
    // window.
    QCOMPARE(window->Offset(), moved - FMain->pos());
  }

  void pauseAndResumeTwiceEndsRunning() {
    TFrmPress* window = Open();
    // Two rounds show that the state returns fully each time: the caption, the button text, the
    // tag and Cancel, which is enabled only while paused.
    for (int round = 0; round < 2; ++round) {
      Click(Button(window, "BtnPause"));
      QCOMPARE(Button(window, "BtnPause")->text(), QStringLiteral("Resume"));
      QCOMPARE(window->PauseTag(), 1);
      QCOMPARE(Label(window, "LabelCaption")->text(), QStringLiteral("Paused"));
      QVERIFY(Button(window, "BtnCancel")->isEnabled());
      Click(Button(window, "BtnPause"));
      QCOMPARE(Button(window, "BtnPause")->text(), QStringLiteral("Pause"));
      QCOMPARE(window->PauseTag(), 0);
      QCOMPARE(Label(window, "LabelCaption")->text(), QStringLiteral("Converting..."));
      QVERIFY(!Button(window, "BtnCancel")->isEnabled());
    }
    QCOMPARE(FRun.Pauses, 2);
    QCOMPARE(FRun.Resumes, 2);
    QCOMPARE(FRun.Stops, 0);
  }

  void cancelWhilePausedAsksFirst() {
    QPointer<TFrmPress> window = Open();
    Click(Button(window, "BtnPause"));

    FPrompts.DefaultAnswer = QMessageBox::No;
    // Cancel is only enabled while paused, so the test pauses first.
    Click(Button(window, "BtnCancel"));
    QCOMPARE(FPrompts.Asked.size(), 1);
    QCOMPARE(FPrompts.Asked.last().Text, QStringLiteral("Really want to cancel all the tasks?"));
    QCOMPARE(FPrompts.Asked.last().Caption, QStringLiteral("Information"));
    QCOMPARE(FPrompts.Asked.last().Icon, QMessageBox::Question);
    QCOMPARE(FPrompts.Asked.last().Buttons, QMessageBox::Yes | QMessageBox::No);
    // No: nothing changes.
    QCOMPARE(FRun.Stops, 0);
    QCOMPARE(FUnlocks, 0);
    QCOMPARE(fixture::ProgressWindow(), window.data());
    QVERIFY(window->isVisible());
    QCOMPARE(Button(window, "BtnPause")->text(), QStringLiteral("Resume"));
    QVERIFY(Button(window, "BtnCancel")->isEnabled());

    // Yes: the encoder stops, the window closes, the main window is unlocked.
    FPrompts.DefaultAnswer = QMessageBox::Yes;
    Click(Button(window, "BtnCancel"));
    QCOMPARE(FPrompts.Asked.size(), 2);
    QCOMPARE(FRun.Stops, 1);
    QCOMPARE(FUnlocks, 1);
    QVERIFY(fixture::ProgressWindow() == nullptr);
    // The QPointer check after the deferred delete proves the window was deleted, not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
  }

  void progressShowsTheBatch() {
    TFrmPress* window = Open();
    window->UpdateProgress(25, QStringLiteral("clip_new001.mp4"), QStringLiteral("48FPS"));
    QCOMPARE(Bar(window)->value(), 25);
    QCOMPARE(Label(window, "LabelOutPut")->text(), QStringLiteral("clip_new001.mp4"));
    QCOMPARE(Label(window, "LabelOutPut")->pos(), QPoint(77, 41));
    QCOMPARE(Label(window, "LabelSpeed")->text(), QStringLiteral("48FPS"));
    QVERIFY(Label(window, "LabelOutPutTitle")->isVisible());
    QVERIFY(Label(window, "LabelSpeedTitle")->isVisible());
    QVERIFY(Label(window, "LabelSpeed")->isVisible());
    // The titles end where the values begin.
    QCOMPARE(Label(window, "LabelOutPutTitle")->geometry().right() + 1, 69);
    QCOMPARE(Label(window, "LabelSpeedTitle")->geometry().right() + 1, 69);
    window->SetPercent(70);
    QCOMPARE(Bar(window)->value(), 70);
    // A name too long for the window is shortened, the whole name kept as tool
    // tip; names are text, never markup, in the label and in its tool tip.
    const QString longName = QStringLiteral("<u>") + QString(80, QLatin1Char('x')) + QStringLiteral("_new001.mp4");
    window->UpdateProgress(70, longName, QStringLiteral("48FPS"));
    QVERIFY(Label(window, "LabelOutPut")->text().size() < longName.size());
    // Shortened in the middle: the start and the extension both stay.
    QVERIFY(Label(window, "LabelOutPut")->text().startsWith(QStringLiteral("<u>")));
    QVERIFY(Label(window, "LabelOutPut")->text().endsWith(QStringLiteral(".mp4")));
    // Plain text format makes the label show "<u>" as written instead of underlining.
    QCOMPARE(Label(window, "LabelOutPut")->textFormat(), Qt::PlainText);
    QCOMPARE(ShownAs(Label(window, "LabelOutPut")->toolTip()), longName);
    QVERIFY(Label(window, "LabelOutPut")->geometry().right() < window->width());
  }

  void completionText_data() {
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "Completed all the tasks.";
    QTest::newRow("one") << 1 << "Completed all the tasks. (1 Error)";
    // Two errors still read "Error"; the test pins the text as the window writes it.
    QTest::newRow("two") << 2 << "Completed all the tasks. (2 Error)";
  }
  void completionText() {
    QFETCH(int, errors);
    QFETCH(QString, text);
    TFrmPress* window = Open();
    window->UpdateProgress(40, QStringLiteral("b_new001.avi"), QStringLiteral("20FPS"));
    window->ShowDone(errors);
    QCOMPARE(Label(window, "LabelOutPut")->text(), text);
    // In the ended state the summary moves left and down, into the space the hidden titles leave.
    QCOMPARE(Label(window, "LabelOutPut")->pos(), QPoint(30, 54));
    QCOMPARE(Bar(window)->value(), 100);
    QVERIFY(!Label(window, "LabelOutPutTitle")->isVisible());
    QVERIFY(!Label(window, "LabelSpeedTitle")->isVisible());
    QVERIFY(!Label(window, "LabelSpeed")->isVisible());
    QVERIFY(!Label(window, "LabelTimeLeft")->isVisible());
    QVERIFY(Label(window, "LabelOutPut")->isVisible());
    QVERIFY(!Button(window, "BtnPause")->isVisible());
    QCOMPARE(Button(window, "BtnCancel")->text(), QStringLiteral("Ok"));
    // A cancel tag of 1 marks the button as Ok, which closes without asking.
    QCOMPARE(window->CancelTag(), 1);
    QCOMPARE(Label(window, "LabelCaption")->text(), QStringLiteral("Finished"));
    QVERIFY(Button(window, "BtnCancel")->isEnabled());
  }

  // The summary's tool tip names files and reasons as written, line by line.
  void completionDetailsAreText() {
    TFrmPress* window = Open();
    // "&amp;" must come back as written, not as "&", and "<u>" as text; each line of the tool tip
    // is checked as it stands.
    const QString details = QStringLiteral("Not converted:\n<u>x.mp4: not a video source\na&amp;b.mp4: Stopped");
    window->ShowDone(0, 1, details);
    QCOMPARE(ShownAs(Label(window, "LabelOutPut")->toolTip()), details);
  }

  void okAfterTheEndClosesWithoutAQuestion() {
    QPointer<TFrmPress> window = Open();
    window->ShowDone(0);
    Click(Button(window, "BtnCancel"));
    QCOMPARE(FPrompts.Asked.size(), 0);
    QCOMPARE(FRun.Stops, 0);
    QCOMPARE(FUnlocks, 1);
    QVERIFY(fixture::ProgressWindow() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    // The next batch gets a fresh window in its running state.
    TFrmPress* next = Open();
    QVERIFY(next);
    QVERIFY(Button(next, "BtnPause")->isVisible());
    QCOMPARE(Button(next, "BtnCancel")->text(), QStringLiteral("Cancel"));
    QVERIFY(!Button(next, "BtnCancel")->isEnabled());
  }

  void outsideCloseNeverLeavesTheMainWindowLocked() {
    QPointer<TFrmPress> window = Open();
    // Running: an outside close is refused.
    QVERIFY(!window->close());
    QVERIFY(fixture::ProgressWindow());
    QCOMPARE(FUnlocks, 0);
    // Ended: it closes like Ok, unlocking the main window.
    window->ShowDone(0);
    // Closing from outside once ended must still emit Closed, or the main window would stay
    // locked.
    window->close();
    QVERIFY(fixture::ProgressWindow() == nullptr);
    QCOMPARE(FUnlocks, 1);
  }

  void followsTheMainWindowWithItsOffset() {
    TFrmPress* window = Open();
    const QPoint offset = window->pos() - FMain->pos();
    QCOMPARE(window->Offset(), offset);
    FMain->move(FMain->pos() + QPoint(-120, 75));
    window->FollowMain(FMain->x(), FMain->y());
    QCOMPARE(window->pos(), FMain->pos() + offset);
    // The shadow follows on a later event, so the check retries; it sits 16 pixels up and to the
    // left of the window.
    QTRY_COMPARE(window->Shadow()->pos(), window->pos() - QPoint(16, 16));
  }

  void timeLeftNeverGuesses() {
    TFrmPress* window = Open();
    // Two tasks with no lengths known yet, so no number is shown at first.
    window->StartBatchClock(2, {});
    QVERIFY(Label(window, "LabelTimeLeft")->isVisible());
    const auto hasDigit = [&] {
      const QString text = Label(window, "LabelTimeLeft")->text();
      return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    QVERIFY(!hasDigit());
    FNow += 4 * S;
    window->ReportTaskProgress(0, 10 * S, 30 * S);
    // Task 0 is 10 of 30 s done after 4 s, but the total is still unknown, so no estimate is
    // shown.
    QVERIFY(!hasDigit());  // the second task's length is unknown yet
    FNow += 4 * S;
    window->ReportTaskProgress(0, 30 * S, 30 * S);
    window->ReportTaskEnded(0, true);
    // Now 30 s of media took 8 s; task 1 has 15 s left, and 15 × 8 / 30 = 4 s, shown as 0:04.
    window->ReportTaskProgress(1, 0, 15 * S);
    // 30 s of media in 8 s: 15 s more take 4 s.
    QCOMPARE(Label(window, "LabelTimeLeft")->text(), QStringLiteral("Time left: 0:04"));
    // Paused time does not count against the speed.
    Click(Button(window, "BtnPause"));
    // Five paused minutes; a clock that counted them would give a far longer estimate.
    FNow += 300 * S;
    window->RefreshTimeLeft();
    QCOMPARE(Label(window, "LabelTimeLeft")->text(), QStringLiteral("Time left: 0:04"));
    Click(Button(window, "BtnPause"));
    window->RefreshTimeLeft();
    QCOMPARE(Label(window, "LabelTimeLeft")->text(), QStringLiteral("Time left: 0:04"));
    QVERIFY(Label(window, "LabelTimeLeft")->geometry().right() < window->width());
  }

  void chineseGetsACjkFont() {
    TFrmPress* window = Open(QStringLiteral("Chinese"));
    QCOMPARE(window->font().pointSize(), 9);
    QVERIFY(window->font().families().contains(QStringLiteral("SimSun")));
    QCOMPARE(Button(window, "BtnPause")->font().pointSize(), 9);
    QVERIFY(!Button(window, "BtnPause")->font().bold());
    // Closes the Chinese window so that exactly one window is open when the English one is
    // checked.
    CloseLeftOver();
    window = Open();
    QCOMPARE(window->font().pointSize(), 8);
    QCOMPARE(Button(window, "BtnPause")->font().pointSize(), 11);
    QVERIFY(Button(window, "BtnPause")->font().bold());
  }

  // A language file in a scratch folder: the window reads its texts from it.
  TProgressWindowLinks GermanLinks(QTemporaryDir& folder) {
    QFile file(folder.filePath(QStringLiteral("German.isl")));
    // If the file cannot be written, the links fall back to English and the German text checks
    // fail.
    if (!file.open(QIODevice::WriteOnly)) return Links();
    // The texts are written as UTF-8 bytes, and each key is a control name followed by .Caption.
    file.write("[FrmPress]\nLabelOutPutTitle.Caption=Ziel:\nLabelPaused.Caption=Angehalten\n"
               "LabelFinished.Caption=Fertig\nLabelTimeLeftTitle.Caption=Restzeit:\n"
               "LabelEstimating.Caption=wird gesch\xc3\xa4tzt...\nCheckBoxPreview.Caption=Vorschau\n"
               "BtnOpenFolder.Caption=Ordner \xc3\xb6\x66\x66nen\n");
    file.close();
    TProgressWindowLinks links = Links(QStringLiteral("German"));
    links.LanguagesFolder = folder.path() + QLatin1Char('/');
    return links;
  }

  void translationSeesTheWindow() {
    // The folder and its file last until the test ends, past the window's creation, which reads
    // them.
    QTemporaryDir folder;
    TFrmPress* window = Show(GermanLinks(folder));
    QCOMPARE(Label(window, "LabelOutPutTitle")->text(), QStringLiteral("Ziel:"));
    // A translated title still ends where the values begin.
    QCOMPARE(Label(window, "LabelOutPutTitle")->geometry().right() + 1, 69);
    QCOMPARE(window->findChild<QCheckBox*>("CheckBoxPreview")->text(), QStringLiteral("Vorschau"));
    QCOMPARE(Button(window, "BtnOpenFolder")->text(), QString::fromUtf8("Ordner öffnen"));
  }

  // The words of the paused, finished and time-left states come from the
  // translation too, not only the captions shown at creation.
  void stateWordsFollowTheTranslation() {
    QTemporaryDir folder;
    TFrmPress* window = Show(GermanLinks(folder));
    window->StartBatchClock(1, {});
    // A single task at 10 of 30 s after 4 s runs at 2.5 s of media per second, so the 20 s left
    // take 8 s.
    QCOMPARE(Label(window, "LabelTimeLeft")->text(), QStringLiteral("Restzeit: wird geschätzt..."));
    FNow += 4 * S;
    window->ReportTaskProgress(0, 10 * S, 30 * S);
    QCOMPARE(Label(window, "LabelTimeLeft")->text(), QStringLiteral("Restzeit: 0:08"));
    Click(Button(window, "BtnPause"));
    QCOMPARE(Label(window, "LabelCaption")->text(), QStringLiteral("Angehalten"));
    window->ShowDone(0);
    QCOMPARE(Label(window, "LabelCaption")->text(), QStringLiteral("Fertig"));
    // The word holders themselves never show.
    for (QLabel* words : {Label(window, "LabelPaused"), Label(window, "LabelFinished"), Label(window, "LabelTimeLeftTitle"),
                          Label(window, "LabelEstimating")})
      QVERIFY(!words->isVisible());
  }

  // Pictures of the window running, paused and done, for a person to look at
  // (VC_SCREENSHOT_DIR names the folder; skipped without it).
  void screenshots() {
    // The pictures are only written when the environment names a folder.
    const QString folder = qEnvironmentVariable("VC_SCREENSHOT_DIR");
    if (folder.isEmpty()) QSKIP("VC_SCREENSHOT_DIR not set");
    TFrmPress* window = Open();
    // The first task is done, the second is partly done and the third's length is known, so the
    // running picture shows an estimate.
    window->StartBatchClock(3, {});
    FNow += 6 * S;
    window->ReportTaskProgress(0, 20 * S, 20 * S);
    window->ReportTaskEnded(0, true);
    FNow += 3 * S;
    window->ReportTaskProgress(1, 10 * S, 40 * S);
    window->ReportTaskProgress(2, 0, 30 * S);
    window->UpdateProgress(41, QStringLiteral("holiday_beach_new001.mp4"), QStringLiteral("87FPS"));
    QVERIFY(window->grab().save(folder + QStringLiteral("/progress_running.png")));
    // On a real display: stay a while, so a screen shot shows the window with
    // its shadow over the main window.
    if (const int hold = qEnvironmentVariableIntValue("VC_SCREENSHOT_HOLD_MS"); hold > 0)
      QTest::qWait(hold);
    Click(Button(window, "BtnPause"));
    QVERIFY(window->grab().save(folder + QStringLiteral("/progress_paused.png")));
    Click(Button(window, "BtnPause"));
    window->ShowDone(2);
    QVERIFY(window->grab().save(folder + QStringLiteral("/progress_done.png")));
    QVERIFY(window->Shadow());
    QImage shadow = window->Shadow()->Picture();
    QVERIFY(shadow.save(folder + QStringLiteral("/progress_shadow.png")));
  }

  void shadowFollowsTheForm() {
    auto form = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    form->setGeometry(300, 200, 200, 120);
    TFormShadow shadow(form.get());
    QVERIFY(!shadow.isVisible());
    form->show();
    QVERIFY(shadow.isVisible());
    // 16 pixels around the form on each side: (300 - 16, 200 - 16) and 200 + 32 by 120 + 32.
    QCOMPARE(shadow.geometry(), QRect(284, 184, 232, 152));
    QVERIFY(shadow.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(shadow.windowFlags() & Qt::WindowTransparentForInput);
    QVERIFY(shadow.windowFlags() & Qt::WindowDoesNotAcceptFocus);

    form->move(50, 60);
    // The shadow follows moves and resizes on later events, hence the retrying checks.
    QTRY_COMPARE(shadow.pos(), QPoint(34, 44));
    form->resize(300, 100);
    QTRY_COMPARE(shadow.size(), QSize(332, 132));
    QCOMPARE(shadow.Picture().size(), QSize(332, 132));

    form->hide();
    QVERIFY(!shadow.isVisible());
    form->show();
    QVERIFY(shadow.isVisible());
    // Deleting the form hides the shadow and clears its form, without a crash.
    form.reset();  // the shadow outlives its form quietly
    QVERIFY(!shadow.isVisible());
    QVERIFY(shadow.Form() == nullptr);
  }

  void shadowPictureIsTheBlurredShape() {
    const QImage plain = TFormShadow::MakeShadowPicture({}, QSize(100, 60), QColor(128, 128, 128));
    // The picture is the size plus 32 on each axis, with the form at (16, 16), so its middle is
    // (66, 46).
    QCOMPARE(plain.size(), QSize(132, 92));
    const auto alpha = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); };
    QCOMPARE(alpha(plain, 66, 46), 255);  // inside the form
    QCOMPARE(alpha(plain, 0, 0), 0);      // far outside
    // Five pixels in from the edge is 11 pixels outside the form, where the blur has already faded
    // to nothing.
    QCOMPARE(alpha(plain, 5, 46), 0);
    // Soft edge: fading from inside to outside across the form's border.
    QVERIFY(alpha(plain, 10, 46) < alpha(plain, 16, 46));
    QVERIFY(alpha(plain, 16, 46) < alpha(plain, 22, 46));
    QVERIFY(alpha(plain, 10, 46) > 0);
    // Either the fade is still under way at x 22, or it reaches full alpha one pixel later.
    QVERIFY(alpha(plain, 22, 46) < 255 || alpha(plain, 23, 46) == 255);
    // Colour premultiplied by alpha.
    const QRgb inside = plain.pixel(66, 46);
    // pixel() gives the colour unpremultiplied, so a fully opaque pixel keeps its grey of 128.
    QCOMPARE(qRed(inside), 128);
    const QImage premultiplied = plain.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb edge = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(46))[16];
    // After premultiplied conversion an edge pixel's red channel is scaled by its alpha, with
    // integer rounding.
    QCOMPARE(qRed(edge), 128 * qAlpha(edge) / 255);

    // A rounded mask makes the corners lighter than a square one.
    const QRegion rounded = QRegion(0, 0, 100, 60, QRegion::Ellipse);
    const QImage round = TFormShadow::MakeShadowPicture(rounded, QSize(100, 60), Qt::black);
    // At (18, 18) the ellipse has not started yet, while the square form has, so the round shadow
    // is lighter there.
    QVERIFY(alpha(round, 18, 18) < alpha(plain, 18, 18));
    QCOMPARE(alpha(round, 66, 46), 255);
  }

  // The Cancel question opens over the progress window, whose labels are
  // white on blue: its own text must keep the message box's colours.
  void cancelQuestionIsReadable() {
    TLookingPrompts looking;
    TProgressWindowLinks links = Links();
    links.Prompts = &looking;
    QPointer<TFrmPress> window = Show(links);
    Click(Button(window, "BtnPause"));
    Click(Button(window, "BtnCancel"));
    QVERIFY(!looking.Label.isNull());
    // Falls back to the temp folder, so the picture is always saved and its path logged.
    const QString shot = qEnvironmentVariable("VC_SCREENSHOT_DIR", QDir::tempPath()) + "/cancel_question.png";
    QVERIFY(looking.Box.save(shot));
    qInfo("the question as shown: %s", qPrintable(shot));
    // Background: the corner; text: the pixel that differs from it most.
    const QColor background = looking.Label.pixelColor(0, 0);
    double best = 1;
    for (int y = 0; y < looking.Label.height(); ++y)
      for (int x = 0; x < looking.Label.width(); ++x)
        best = std::max(best, Contrast(looking.Label.pixelColor(x, y), background));
    qInfo("text contrast %.1f : 1", best);
    // 4.5 : 1 is the WCAG minimum contrast for normal text.
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    // The prompt answered No, so the window is still paused and open, and is closed here.
    CloseLeftOver();
  }
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_test.moc"
