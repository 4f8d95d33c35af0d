// The task list's Progress column and the batch's summary as the running
// batch gives them, without a window.
#include <QTest>

#include "core/message_texts.h"
#include "tasks/batch_list_states.h"

using namespace vc;

namespace {

// Sets only the state, output name and reason; every other field keeps its TBatchJob default
// unless a test sets it, as rowTexts does with Started and Percent.
TBatchJob Job(TJobState state, const QString& output = {}, const QString& reason = {}) {
  TBatchJob job;
  job.State = state;
  job.OutputName = output;
  job.Reason = reason;
  return job;
}

}  // namespace

class BatchListStatesTest : public QObject {
  Q_OBJECT

 private slots:
  // The state travels through the table as an int and is cast back with TJobState(state) in
  // rowTexts.
  void rowTexts_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    using S = TJobState;
    QTest::newRow("not submitted") << int(S::Waiting) << false << "" << "Waiting" << "";
    // A running job whose Started is still false shows Waiting, the same as one never submitted.
    QTest::newRow("submitted, its turn not come") << int(S::Running) << false << "" << "Waiting" << "";
    QTest::newRow("converting") << int(S::Running) << true << "" << "Converting 42%" << "";
    QTest::newRow("done") << int(S::Done) << true << "" << "Done" << "";
    // A reason with several lines puts only its first line in the row's text and the whole reason
    // in the tip.
    QTest::newRow("warning: first line shown, all in the tip")
        << int(S::DoneWithWarning) << true << "holds 2 s of 6 s\nsource cut off" << "Warning: holds 2 s of 6 s"
        << "holds 2 s of 6 s\nsource cut off";
    QTest::newRow("error") << int(S::Failed) << true << "No space left on device" << "Error: No space left on device"
                           << "No space left on device";
    QTest::newRow("skipped, cancelled") << int(S::Skipped) << false << "" << "Skipped" << "";
    QTest::newRow("skipped with reason") << int(S::Skipped) << false << "still being read"
                                         << "Skipped: still being read" << "still being read";
    QTest::newRow("stopped") << int(S::Stopped) << true << "" << "Stopped" << "";
  }
  void rowTexts() {
    QFETCH(int, state);
    QFETCH(bool, started);
    QFETCH(QString, reason);
    // Percent is 42 on every row, but only the converting row shows it, as "Converting 42%".
    TBatchJob job = Job(TJobState(state), {}, reason);
    job.Started = started;
    job.Percent = 42;
    const TRowState shown = RowStateOf(job);
    QTEST(shown.Text, "text");
    QTEST(shown.ToolTip, "tip");
  }

  // The words come from the language in use.
  void rowTextsFollowTheLanguage() {
    // The texts are saved first and assigned back at the end, so the changed converting text does
    // not reach later cases.
    const TMessageTexts saved = Messages();
    // %1 takes the percent: with 7 the row reads "Konvertiere 7 %".
    Messages().MS_Converting = QStringLiteral("Konvertiere %1 %");
    TBatchJob job = Job(TJobState::Running);
    job.Started = true;
    job.Percent = 7;
    QCOMPARE(RowStateOf(job).Text, QStringLiteral("Konvertiere 7 %"));
    Messages() = saved;
  }

  void summary_data() {
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("text");
    using S = TJobState;
    // A job done with a warning counts as converted, so Done plus DoneWithWarning gives "2
    // converted".
    QTest::newRow("all converted") << QList<int>{int(S::Done), int(S::DoneWithWarning)} << "2 converted, 0 failed";
    QTest::newRow("one failed") << QList<int>{int(S::Done), int(S::Failed)} << "1 converted, 1 failed";
    // Skipped and stopped counts are appended only when not zero: one Skipped, two Stopped and one
    // Done give "1 converted, 0 failed, 1 skipped, 2 stopped".
    QTest::newRow("skipped and stopped named when any")
        << QList<int>{int(S::Skipped), int(S::Stopped), int(S::Stopped), int(S::Done)}
        << "1 converted, 0 failed, 1 skipped, 2 stopped";
  }
  void summary() {
    QFETCH(QList<int>, states);
    std::vector<TBatchJob> jobs;
    for (int state : states) jobs.push_back(Job(TJobState(state)));
    QTEST(BatchSummaryText(jobs), "text");
  }

  // The last task that kept an output names the folder; without one, the
  // last that was given a name; never a job that got none.
  void outputFolder() {
    // Each output lies in its own folder, so the folder returned tells which job was chosen.
    std::vector<TBatchJob> jobs{Job(TJobState::Done, "/videos/a/x_new001.mp4"),
                                Job(TJobState::Failed, "/videos/b/y_new001.mp4"),
                                Job(TJobState::Skipped)};
    QCOMPARE(BatchOutputFolder(jobs), QStringLiteral("/videos/a"));
    // Once the Done job is Stopped, no job kept its output, so the last named one, the failed job
    // in /videos/b, decides.
    jobs[0].State = TJobState::Stopped;
    QCOMPARE(BatchOutputFolder(jobs), QStringLiteral("/videos/b"));
    // A lone skipped job has no output name, so no folder comes back.
    QCOMPARE(BatchOutputFolder({Job(TJobState::Skipped)}), QString());
    // A replaced file is known by the name it replaced.
    TBatchJob replacing = Job(TJobState::Done, "/videos/c/.x.mp4.partial");
    replacing.ReplacedName = QStringLiteral("/videos/d/x.mp4");
    QCOMPARE(BatchOutputFolder({replacing}), QStringLiteral("/videos/d"));
  }
};

QTEST_MAIN(BatchListStatesTest)
#include "batch_list_states_test.moc"
