// The progress window over a real batch: its Pause, Resume and Cancel reach
// the runner's jobs in the engine, and the window the batch's view opened
// goes when the batch is cancelled, the batch's last events finding none.
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "answering_prompts.h"
#include "batch/batch_fixture.h"
#include "batch/batch_runner.h"
#include "core/media_fixture.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/encoder.h"
#include "progress/batch_progress_view.h"
#include "progress/frm_press.h"
#include "progress_window_lookup.h"

using namespace vc;

namespace {

constexpr int Mp4Profile = 5;

int ShownProgressWindows() {
  int shown = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    shown += window->objectName() == QLatin1String("FrmPress") && window->isVisible();
  return shown;
}

}  // namespace

class ProgressWindowEncoderTest : public QObject {
  Q_OBJECT
 private slots:
  void pauseResumeAndCancelReachTheRunner() {
    TQtMainThreadBridge bridge;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    engine::TFFEncoder encoder;
    QVERIFY2(encoder.LoadLibraries(""), encoder.LastErrorText().c_str());
    // A minute of pictures: still converting while the test acts.
    const QString source = folder.filePath(QStringLiteral("long.mkv"));
    QCOMPARE(fixture::MakeSource(source, 60, 160, 120), QString());
    const TCusOutputOptions record = fixture::ProbedRecord(encoder, source, folder.path(), Mp4Profile);
    QVERIFY(!record.FileName.isEmpty());

    TBatchRunner runner(encoder);
    runner.AddJob(record);
    runner.AddJob(record);
    QCOMPARE(runner.Submit(TBuildEnvironment()), 2);
    TBatchProgressView view(encoder, runner);
    connect(&runner, &TBatchRunner::JobProgress, &view,
            [&](int id, int, qint64 currentUs, qint64 totalUs, int fps) { view.JobProgress(id, currentUs, totalUs, fps); });
    connect(&runner, &TBatchRunner::JobEnded, &view, &TBatchProgressView::JobEnded);
    connect(&runner, &TBatchRunner::BatchEnded, &view, [&] { view.BatchEnded(QString(), true); });
    int unlocks = 0;
    connect(&view, &TBatchProgressView::Closed, this, [&] { ++unlocks; });
    QSignalSpy ended(&runner, &TBatchRunner::BatchEnded);

    TAnsweringPrompts prompts;
    TProgressWindowLinks links;
    links.Prompts = &prompts;
    QVERIFY(runner.Start());
    view.Show(links);
    view.Show(links);  // shown again while open: still the one window
    QCOMPARE(ShownProgressWindows(), 1);
    QPointer<TFrmPress> window = fixture::ProgressWindow();
    QVERIFY(window);
    auto* pause = fixture::ProgressControl<QPushButton>("BtnPause");
    auto* cancel = fixture::ProgressControl<QPushButton>("BtnCancel");
    QVERIFY(pause && cancel);

    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(encoder.Paused());
    QVERIFY(cancel->isEnabled());
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(!encoder.Paused());
    QVERIFY(!cancel->isEnabled());

    // Cancel is offered while paused; Yes stops the batch through the runner.
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(encoder.Paused());
    prompts.DefaultAnswer = QMessageBox::Yes;
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(prompts.Asked.size(), 1);
    QCOMPARE(unlocks, 1);
    QVERIFY(fixture::ProgressWindow() == nullptr);

    // The stopped jobs' ends and the batch's end come to a view without a
    // window: nothing is shown again, nothing is kept as a result.
    QVERIFY(ended.wait(60000));
    for (const TBatchJob& job : runner.Jobs()) QCOMPARE(job.State, TJobState::Stopped);
    QVERIFY(!runner.Running());
    QVERIFY(!encoder.Working());
    QCOMPARE(ShownProgressWindows(), 0);
    QCOMPARE(unlocks, 1);
    QVERIFY(QDir(folder.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files).isEmpty());
    QTRY_VERIFY(window.isNull());
  }
};

QTEST_MAIN(ProgressWindowEncoderTest)
#include "progress_window_encoder_test.moc"
