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

#include "core/message_texts.h"
#include "core/profile_names.h"
#include "i18n/window_translation.h"
#include "progress/frm_press.h"
#include "batch/parallel_plan.h"
#include "window_driver.h"

using namespace vc;

class ParallelConversionsWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void choiceIsNamedAndRemembered() {
    TWindowDriver window;
    window.Start();
    auto* box = window.Find<QComboBox>(QStringLiteral("ComboBoxParallel"));
    auto* caption = window.Find<QLabel>(QStringLiteral("LabelParallel"));
    QCOMPARE(caption->buddy(), box);
    QVERIFY(!caption->text().isEmpty() && !box->toolTip().isEmpty());
    // Auto first (the default), then 1 .. the cores.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    QCOMPARE(box->count(), cores + 1);
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentData().toInt(), AutoParallel);
    QCOMPARE(box->itemText(cores), QString::number(cores));
    // Inside the panel, clear of the Convert and help buttons.
    auto* panel = window.Find<QWidget>(QStringLiteral("PanelOutput"));
    const QRect area(box->mapTo(panel, QPoint(0, 0)), box->size());
    QVERIFY(!area.intersects(window.Find<QWidget>(QStringLiteral("BtnSave"))->geometry()));
    QVERIFY(!area.intersects(window.Find<QWidget>(QStringLiteral("BtnHelp"))->geometry()));

    // The Auto item's word comes from the language files too.
    const QString languages = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../languages/");
    TranslateForm(window.Window(), languages + "Russian.isl");
    QCOMPARE(box->itemText(0), QString::fromUtf8("Авто"));
    TranslateForm(window.Window(), languages + "English.isl");
    QCOMPARE(box->itemText(0), QStringLiteral("Auto"));
    panel->grab(QRect(0, 0, 362, 100)).save(QDir::temp().filePath("parallel_choice.png"));
    window.ChooseIndex(QStringLiteral("ComboBoxParallel"), 1);
    QCOMPARE(box->currentData().toInt(), 1);
    QFile ini(window.Places().OptionsFile);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    QVERIFY2(text.contains("[Batch]") && text.contains("Parallel=1"), qPrintable(text));
    ini.close();
    QVERIFY(window.Close());
    window.Restart();
    QCOMPARE(window.Find<QComboBox>(QStringLiteral("ComboBoxParallel"))->currentData().toInt(), 1);
    QVERIFY(window.Close());
  }

  // Two at a time through the window: the progress window names both, both
  // rows show their percentage, Pause holds both, Cancel stops both (their
  // files kept only as NAME.partial), the third never starts.
  void windowRunsTwoAtATime() {
    TWindowOptions options;
    options.Show = true;
    TWindowDriver window(options);
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
      files << window.HomeFile(QString("long%1.mkv").arg(i));
      QProcess make;
      make.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=40",
                            "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=40", "-c:v", "mpeg4", "-q:v",
                            "5", "-c:a", "aac", files.last()});
      QVERIFY(make.waitForFinished(120000) && make.exitCode() == 0);
    }
    const QString out = window.HomeFile("out");
    QVERIFY(QDir().mkpath(out));
    window.Start();
    window.SetText("EditPath", out);
    // Two at a time (or all the machine has, if fewer).
    auto* parallel = window.Find<QComboBox>(QStringLiteral("ComboBoxParallel"));
    window.ChooseIndex(QStringLiteral("ComboBoxParallel"), std::min(2, parallel->count() - 1));
    window.AddFiles(files);
    QTRY_COMPARE_WITH_TIMEOUT(window.PendingProbes(), 0, 120000);
    // Each task takes the current output settings: AVI (MPEG-4), one core each.
    for (int i = 0; i < 3; ++i) {
      window.TaskList()->setCurrentItem(window.Row(i));
      window.ChooseIndex(QStringLiteral("ComboBoxFormat"), FindProfile("avi"));
    }
    window.Prompts().Answers = {QMessageBox::Yes};
    window.Convert();
    QVERIFY(TWindowDriver::ProgressWindow());
    auto* output = TWindowDriver::InProgress<QLabel>(QStringLiteral("LabelOutPut"));
    QTRY_COMPARE_WITH_TIMEOUT(int(output->text().split('\n').size()), 2, 60000);
    const QStringList names = output->text().split('\n');
    // The first two rows run, in list order (rows come in as their probes end).
    QStringList expected;
    for (int i = 0; i < 2; ++i)
      expected << QFileInfo(window.RowText(i, 0)).completeBaseName() + "_new001.avi";
    QCOMPARE(names, expected);
    auto progressOf = [&](int row) { return window.RowText(row, TWindowDriver::ColProgress); };
    QTRY_VERIFY_WITH_TIMEOUT(progressOf(0).endsWith('%') && progressOf(1).endsWith('%'), 30000);
    QCOMPARE(progressOf(2), Messages().MS_Waiting);  // the third waits its turn

    auto* pause = TWindowDriver::InProgress<QPushButton>(QStringLiteral("BtnPause"));
    pause->click();
    QVERIFY(window.BatchPaused());
    pause->click();
    QVERIFY(!window.BatchPaused());
    pause->click();  // Cancel is offered while paused
    window.Prompts().Answers = {QMessageBox::Yes};  // the Cancel question
    TWindowDriver::InProgress<QPushButton>(QStringLiteral("BtnCancel"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window.BatchWorking(), 60000);
    QStringList partial = expected.replaceInStrings(QRegularExpression("$"), ".partial");
    partial.sort();
    QVERIFY2(QDir(out).entryList(QDir::Files) == partial, qPrintable(QDir(out).entryList(QDir::Files).join(", ")));
    if (QWidget* progress = TWindowDriver::ProgressWindow())
      TWindowDriver::FindIn<QPushButton>(*progress, QStringLiteral("BtnCancel"))->click();
    QTRY_VERIFY(!TWindowDriver::ProgressWindow());
    QVERIFY(window.Close());
  }

  // One line per running task: the window grows by a line for each name
  // past the first and the buttons move with it; at the end it is as usual.
  void progressWindowNamesEveryRunningTask() {
    TAnsweringPrompts prompts;
    QWidget* window = TWindowDriver::OpenProgressWindow(nullptr, prompts, QString());
    QVERIFY(window);
    auto control = [window](const char* name) {
      return TWindowDriver::FindIn<QWidget>(*window, QString::fromLatin1(name));
    };
    auto* output = TWindowDriver::FindIn<QLabel>(*window, QStringLiteral("LabelOutPut"));
    TWindowDriver::ShowProgress(window, 10, QStringLiteral("trip_new001.mp4"), QStringLiteral("90FPS"));
    const int usual = window->height();
    const int pauseTop = control("BtnPause")->y();
    QCOMPARE(usual, TFrmPress::ClientHeight);

    const QString longName = QStringLiteral("a_very_long_holiday_recording_from_the_mountains_new001.mp4");
    TWindowDriver::ShowProgress(window, 30, "trip_new001.mp4\n" + longName + "\nconcert_new001.mp4",
                                QStringLiteral("240FPS"));
    const QStringList shown = output->text().split('\n');
    QCOMPARE(int(shown.size()), 3);
    QCOMPARE(shown[0], QStringLiteral("trip_new001.mp4"));
    QVERIFY(shown[1].contains(QChar(0x2026)));  // shortened in the middle
    QVERIFY(output->toolTip().contains(longName));
    const int grown = window->height() - usual;
    QVERIFY2(grown >= 2 * output->fontMetrics().height(), qPrintable(QString::number(grown)));
    QCOMPARE(control("BtnPause")->y(), pauseTop + grown);
    QVERIFY(control("BtnCancel")->geometry().bottom() < window->height());
    QVERIFY(output->geometry().bottom() < control("LabelSpeed")->y());
    TWindowDriver::RefreshTimeLeft(window);  // the time left stays on the speed's row
    QCOMPARE(control("LabelTimeLeft")->y(), control("LabelSpeed")->y());
    window->grab().save(QDir::temp().filePath("parallel_progress_window.png"));

    TWindowDriver::ShowProgress(window, 60, QStringLiteral("concert_new001.mp4"), QStringLiteral("90FPS"));
    QCOMPARE(window->height(), usual);
    QCOMPARE(control("BtnPause")->y(), pauseTop);
    TWindowDriver::ShowProgress(window, 80, "a_new001.mp4\nb_new001.mp4", QString());
    TWindowDriver::ShowProgressDone(window, 0);
    QCOMPARE(window->height(), usual);
    window->close();
  }
};

QTEST_MAIN(ParallelConversionsWindowTest)
#include "parallel_conversions_window_test.moc"
