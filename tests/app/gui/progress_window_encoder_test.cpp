// The progress window driving a real batch encoder: pause, resume and cancel
// reach the running task, with the engine's events served by the Qt loop.
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "progress/frm_press.h"
#include "answering_prompts.h"
#include "widgets/user_prompts.h"

using namespace vc;

class ProgressWindowEncoderTest : public QObject {
  Q_OBJECT
 private slots:
  void pauseResumeAndCancelReachTheEncoder() {
    TQtMainThreadBridge bridge;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    engine::TFFEncoder encoder;
    QVERIFY2(encoder.LoadLibraries(""), encoder.LastErrorText().c_str());
    encoder.SetProgressInterval(50);

    int64_t reached = 0;
    bool finalSeen = false;
    int failed = 0;
    encoder.SetOnProgress([&](engine::TObject*, engine::PProgressInfo info) {
      reached = info->CurrentDuration;
      ReportProgressTime(info->TaskIndex, info->CurrentDuration, info->TotalDuration);
      UpdateProgressWindow(int(info->TotalDuration > 0
                                   ? info->CurrentDuration * 100 / info->TotalDuration
                                   : 100),
                           QStringLiteral("out.mkv"),
                           QString::number(info->CurrentFPS) + QStringLiteral("FPS"));
    });
    encoder.SetOnTerminate([&](engine::TObject*, const engine::TTerminateInfo& info) {
      if (info.TaskIndex < 0)
        finalSeen = true;
      else if (info.Failed)
        ++failed;
    });

    // Read in real time, so the task is surely running while the test acts.
    engine::TInputOptions input;
    input.Options = "-re -f lavfi";
    const int task = encoder.AddTask("testsrc2=size=160x120:rate=25:duration=60", &input);
    QVERIFY2(task >= 0, encoder.LastErrorText().c_str());
    engine::TOutputOptions output;
    output.Options = "-c:v mpeg4 -f matroska";
    const QString outFile = folder.filePath(QStringLiteral("out.mkv"));
    QVERIFY2(encoder.SetOutput(task, outFile.toStdString(), &output) >= 0,
             encoder.LastErrorText().c_str());

    TEncoderRunControl control(encoder);
    TAnsweringPrompts prompts;
    int unlocks = 0;
    TProgressWindowLinks links;
    links.RunControl = &control;
    links.Prompts = &prompts;
    ShowProgressWindow(0, 0, links);
    QPointer<TFrmPress> window = TFrmPress::Instance();
    QVERIFY(window);
    connect(window, &TFrmPress::Closed, this, [&] { ++unlocks; });
    StartProgressTimeLeft(1, {60'000'000});
    encoder.StartTask(1);

    QTRY_VERIFY_WITH_TIMEOUT(reached > 0, 30000);
    QTest::mouseClick(window->BtnPause, Qt::LeftButton);
    QVERIFY(encoder.Paused());
    QVERIFY(window->BtnCancel->isEnabled());
    // While paused the output time stands still (once the report that may
    // have been on its way has come).
    QTest::qWait(500);
    const int64_t pausedAt = reached;
    QTest::qWait(600);
    QCOMPARE(reached, pausedAt);

    QTest::mouseClick(window->BtnPause, Qt::LeftButton);
    QVERIFY(!encoder.Paused());
    QVERIFY(!window->BtnCancel->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(reached > pausedAt, 30000);

    QTest::mouseClick(window->BtnPause, Qt::LeftButton);
    QTest::mouseClick(window->BtnCancel, Qt::LeftButton);
    QCOMPARE(prompts.Asked.size(), 1);
    QCOMPARE(unlocks, 1);
    QVERIFY(TFrmPress::Instance() == nullptr);
    // The stop reaches the paused task: it ends long before its minute is up,
    // and the progress calls that still come find no window.
    QTRY_VERIFY_WITH_TIMEOUT(finalSeen, 30000);
    QVERIFY(reached < 30'000'000);
    QCOMPARE(failed, 0);
    encoder.ClearTasks();
    QVERIFY(!encoder.Working());
    QTRY_VERIFY(window.isNull());
  }
};

QTEST_MAIN(ProgressWindowEncoderTest)
#include "progress_window_encoder_test.moc"
