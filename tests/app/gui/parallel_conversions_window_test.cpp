// The window's side of conversions run side by side: the "Parallel
// conversions" box (named, remembered across runs) and the progress window
// with a line for every running task.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <thread>

#include "answering_prompts.h"
#include "core/message_texts.h"
#include "batch/parallel_plan.h"
#include "core/profile_names.h"
#include "i18n/window_translation.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "tasks/output_panel.h"
#include "tasks/parallel_choice.h"
#include "tasks/source_panel.h"
#include "test_window_places.h"
#include "window/main_window.h"
#include "user_edits.h"

using namespace vc;

namespace {

struct TFakeRunControl final : IBatchRunControl {
  void Pause() override {}
  void Resume() override {}
  void Stop() override {}
};

}  // namespace

class ParallelConversionsWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TQtMainThreadBridge> FBridge;

 private slots:
  void initTestCase() { FBridge = std::make_unique<TQtMainThreadBridge>(); }
  void cleanupTestCase() { FBridge.reset(); }

  void choiceIsNamedAndRemembered() {
    QTemporaryDir home;
    TAnsweringPrompts prompts;
    const TMainWindowPlaces places = TestWindowPlaces(home.path());
    auto window = std::make_unique<TMainWindow>(prompts, places);
    auto* box = window->findChild<QComboBox*>(QStringLiteral("ComboBoxParallel"));
    auto* caption = window->findChild<QLabel*>(QStringLiteral("LabelParallel"));
    QVERIFY(box && caption);
    QCOMPARE(caption->buddy(), box);
    QVERIFY(!caption->text().isEmpty() && !box->toolTip().isEmpty());
    // Auto first (the default), then 1 .. the cores.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    QCOMPARE(box->count(), cores + 1);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(window->OutputPanel().Parallel->Value(), AutoParallel);
    QCOMPARE(box->itemText(cores), QString::number(cores));
    // Inside the panel, clear of the Convert and help buttons.
    const QRect area(box->mapTo(&window->OutputPanel(), QPoint(0, 0)), box->size());
    QVERIFY(!area.intersects(window->OutputPanel().BtnSave->geometry()));
    QVERIFY(!area.intersects(window->OutputPanel().BtnHelp->geometry()));

    // The Auto item's word comes from the language files too.
    const QString languages = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../languages/");
    TranslateForm(*window, languages + "Russian.isl");
    QCOMPARE(box->itemText(0), QString::fromUtf8("Авто"));
    TranslateForm(*window, languages + "English.isl");
    QCOMPARE(box->itemText(0), QStringLiteral("Auto"));
    window->OutputPanel().grab(QRect(0, 0, 362, 100)).save(QDir::temp().filePath("parallel_choice.png"));
    box->setCurrentIndex(1);
    QCOMPARE(window->OutputPanel().Parallel->Value(), 1);
    QFile ini(places.OptionsFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains("[Batch]") && text.contains("Parallel=1"), qPrintable(text));
    ini.close();
    QVERIFY(window->close());
    window = std::make_unique<TMainWindow>(prompts, places);
    QCOMPARE(window->OutputPanel().Parallel->Value(), 1);
    QVERIFY(window->close());
  }

  // Two at a time through the window: the progress window names both, both
  // rows show their percentage, Pause holds both, Cancel stops both (their
  // files kept only as NAME.partial), the third never starts.
  void windowRunsTwoAtATime() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
      files << home.filePath(QString("long%1.mkv").arg(i));
      QProcess make;
      make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=40",
                            "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=40", "-c:v", "mpeg4", "-q:v",
                            "5", "-c:a", "aac", files.last()});
      QVERIFY(make.waitForFinished(120000) && make.exitCode() == 0);
    }
    const QString out = home.filePath("out");
    QVERIFY(QDir().mkpath(out));
    TAnsweringPrompts prompts;
    TMainWindow window(prompts, TestWindowPlaces(home.path()));
    Type(window.OutputPanel().EditPath, out);
    window.OutputPanel().Parallel->SetValue(2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.AddFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 120000);
    // Each task takes the current output settings: AVI (MPEG-4), one core each.
    for (int i = 0; i < 3; ++i) {
      window.SourcePanel().ListViewFiles->setCurrentItem(window.SourcePanel().ListViewFiles->topLevelItem(i));
      Choose(window.OutputPanel().ComboBoxFormat, FindProfile("avi"));
    }
    prompts.Answers = {QMessageBox::Yes};
    window.OutputPanel().BtnSave->click();
    QVERIFY(TFrmPress::Instance());
    QTRY_COMPARE_WITH_TIMEOUT(int(TFrmPress::Instance()->LabelOutPut->text().split('\n').size()), 2, 60000);
    const QStringList names = TFrmPress::Instance()->LabelOutPut->text().split('\n');
    // The first two rows run, in list order (rows come in as their probes end).
    QStringList expected;
    for (int i = 0; i < 2; ++i)
      expected << QFileInfo(window.SourcePanel().ListViewFiles->topLevelItem(i)->text(0)).completeBaseName() +
                      "_new001.avi";
    QCOMPARE(names, expected);
    auto progressOf = [&](int row) {
      return window.SourcePanel().ListViewFiles->topLevelItem(row)->text(TSourcePanel::ColProgress);
    };
    QTRY_VERIFY_WITH_TIMEOUT(progressOf(0).endsWith('%') && progressOf(1).endsWith('%'), 30000);
    QCOMPARE(progressOf(2), Messages().MS_Waiting);  // the third waits its turn

    TFrmPress::Instance()->BtnPause->click();
    QVERIFY(window.FFEncoderDo().Paused());
    TFrmPress::Instance()->BtnPause->click();
    QVERIFY(!window.FFEncoderDo().Paused());
    TFrmPress::Instance()->BtnPause->click();  // Cancel is offered while paused
    prompts.Answers = {QMessageBox::Yes};  // the Cancel question
    TFrmPress::Instance()->BtnCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.FFEncoderDo().Working(), 60000);
    QStringList partial = expected.replaceInStrings(QRegularExpression("$"), ".partial");
    partial.sort();
    QVERIFY2(QDir(out).entryList(QDir::Files) == partial, qPrintable(QDir(out).entryList(QDir::Files).join(", ")));
    if (TFrmPress* progress = TFrmPress::Instance()) progress->BtnCancel->click();
    QTRY_VERIFY(!TFrmPress::Instance());
    QVERIFY(window.close());
  }

  // One line per running task: the window grows by a line for each name
  // past the first and the buttons move with it; at the end it is as usual.
  void progressWindowNamesEveryRunningTask() {
    TFakeRunControl control;
    TAnsweringPrompts prompts;
    TProgressWindowLinks links;
    links.RunControl = &control;
    links.Prompts = &prompts;
    ShowProgressWindow(100, 100, links);
    TFrmPress* window = TFrmPress::Instance();
    QVERIFY(window);
    UpdateProgressWindow(10, QStringLiteral("trip_new001.mp4"), QStringLiteral("90FPS"));
    const int usual = window->height();
    const int pauseTop = window->BtnPause->y();
    QCOMPARE(usual, TFrmPress::ClientHeight);

    const QString longName = QStringLiteral("a_very_long_holiday_recording_from_the_mountains_new001.mp4");
    UpdateProgressWindow(30, "trip_new001.mp4\n" + longName + "\nconcert_new001.mp4", QStringLiteral("240FPS"));
    const QStringList shown = window->LabelOutPut->text().split('\n');
    QCOMPARE(int(shown.size()), 3);
    QCOMPARE(shown[0], QStringLiteral("trip_new001.mp4"));
    QVERIFY(shown[1].contains(QChar(0x2026)));  // shortened in the middle
    QVERIFY(window->LabelOutPut->toolTip().contains(longName));
    const int grown = window->height() - usual;
    QVERIFY2(grown >= 2 * window->LabelOutPut->fontMetrics().height(), qPrintable(QString::number(grown)));
    QCOMPARE(window->BtnPause->y(), pauseTop + grown);
    QVERIFY(window->BtnCancel->geometry().bottom() < window->height());
    QVERIFY(window->LabelOutPut->geometry().bottom() < window->LabelSpeed->y());
    window->RefreshTimeLeft();  // the time left stays on the speed's row
    QCOMPARE(window->LabelTimeLeft->y(), window->LabelSpeed->y());
    window->grab().save(QDir::temp().filePath("parallel_progress_window.png"));

    UpdateProgressWindow(60, QStringLiteral("concert_new001.mp4"), QStringLiteral("90FPS"));
    QCOMPARE(window->height(), usual);
    QCOMPARE(window->BtnPause->y(), pauseTop);
    UpdateProgressWindow(80, "a_new001.mp4\nb_new001.mp4", QString());
    ShowProgressDone(0);
    QCOMPARE(window->height(), usual);
    window->close();
  }
};

QTEST_MAIN(ParallelConversionsWindowTest)
#include "parallel_conversions_window_test.moc"
