#include <QTest>
#include <optional>

#include "core/batch_time_estimate.h"

using vc::TBatchTimeEstimate;

namespace {

constexpr qint64 S = 1'000'000;  // one second in microseconds

// A clock the test moves by hand.
struct TManualClock {
  qint64 Now = 5 * S;
  TBatchTimeEstimate::TClock Fn() {
    return [this] { return Now; };
  }
};

// One step of a scripted batch. Kinds: 'w' wait (a = µs), 'p' progress
// (a = task, b = current, c = total), 'e' task ended (a = task, b = finished),
// 'z' pause, 'r' resume.
struct TStep {
  char Kind;
  qint64 A = 0, B = 0, C = 0;
};

}  // namespace

Q_DECLARE_METATYPE(std::vector<TStep>)

class BatchTimeEstimateTest : public QObject {
  Q_OBJECT
 private slots:
  void nothingKnownGivesNoFigure() {
    TManualClock clock;
    TBatchTimeEstimate estimate(clock.Fn());
    QVERIFY(!estimate.TimeLeftUs().has_value());  // before any batch
    estimate.Start(2);
    clock.Now += 30 * S;
    QVERIFY(!estimate.TimeLeftUs().has_value());  // running, but nothing written yet
    estimate.Progress(0, 0, 60 * S);
    QVERIFY(!estimate.TimeLeftUs().has_value());  // a report of nothing done
  }

  void pausedTimeIsLeftOut() {
    TManualClock clock;
    TBatchTimeEstimate estimate(clock.Fn());
    estimate.Start(1);
    clock.Now += 5 * S;
    estimate.Progress(0, 10 * S, 40 * S);
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(15 * S));
    estimate.Pause();
    clock.Now += 600 * S;  // ten minutes paused
    QCOMPARE(estimate.ActiveUs(), 5 * S);
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(15 * S));
    estimate.Resume();
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(15 * S));
    clock.Now += 5 * S;
    estimate.Progress(0, 20 * S, 40 * S);
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(10 * S));
    // A second pause/resume pair adds up with the first.
    estimate.Pause();
    clock.Now += 100 * S;
    estimate.Resume();
    QCOMPARE(estimate.ActiveUs(), 10 * S);
  }

  void cases_data() {
    QTest::addColumn<int>("tasks");
    QTest::addColumn<std::vector<TStep>>("steps");
    QTest::addColumn<qint64>("expected");  // -1: no figure

    QTest::newRow("under a second of running gives no figure")
        << 1 << std::vector<TStep>{{'w', S / 2}, {'p', 0, 10 * S, 20 * S}} << qint64(-1);
    QTest::newRow("one task, a quarter done in 5 s")
        << 1 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 40 * S}} << 15 * S;
    QTest::newRow("current task of unknown length gives no figure")
        << 1 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 0}} << qint64(-1);
    QTest::newRow("later task of unknown length gives no figure")
        << 2 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 40 * S}} << qint64(-1);
    QTest::newRow("later task's length known from its first report")
        << 2
        << std::vector<TStep>{{'w', 10 * S}, {'p', 0, 20 * S, 20 * S}, {'e', 0, 1},
                              {'p', 1, 0, 20 * S}}
        << 10 * S;
    QTest::newRow("finished task counts whole, even when last report was short")
        << 2
        << std::vector<TStep>{{'w', 10 * S}, {'p', 0, 15 * S, 20 * S}, {'e', 0, 1},
                              {'p', 1, 0, 20 * S}}
        << 10 * S;
    QTest::newRow("failed task leaves no work behind")
        << 2
        << std::vector<TStep>{{'w', 4 * S}, {'p', 0, 8 * S, 100 * S}, {'e', 0, 0},
                              {'p', 1, 0, 16 * S}}
        << 8 * S;
    QTest::newRow("a report going backwards does not undo work")
        << 1 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 40 * S}, {'p', 0, 2 * S, 40 * S}}
        << 15 * S;
    QTest::newRow("all done gives zero")
        << 1 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 40 * S, 40 * S}, {'e', 0, 1}} << qint64(0);
    QTest::newRow("time passes without progress: slower estimate")
        << 1 << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 40 * S}, {'w', 5 * S}} << 30 * S;
    QTest::newRow("paused before any progress: the pause is not counted")
        << 1
        << std::vector<TStep>{{'z'}, {'w', 100 * S}, {'r'}, {'w', 2 * S}, {'p', 0, 4 * S, 8 * S}}
        << 2 * S;
    QTest::newRow("out-of-range task indexes are ignored")
        << 1
        << std::vector<TStep>{{'w', 5 * S}, {'p', 0, 10 * S, 40 * S}, {'p', 3, 1 * S, 2 * S},
                              {'p', -1, 1 * S, 2 * S}, {'e', 7, 1}}
        << 15 * S;
  }
  void cases() {
    QFETCH(int, tasks);
    QFETCH(std::vector<TStep>, steps);
    QFETCH(qint64, expected);
    TManualClock clock;
    TBatchTimeEstimate estimate(clock.Fn());
    estimate.Start(tasks);
    for (const TStep& step : steps) {
      switch (step.Kind) {
        case 'w': clock.Now += step.A; break;
        case 'p': estimate.Progress(int(step.A), step.B, step.C); break;
        case 'e': estimate.TaskEnded(int(step.A), step.B != 0); break;
        case 'z': estimate.Pause(); break;
        case 'r': estimate.Resume(); break;
      }
    }
    const std::optional<int64_t> left = estimate.TimeLeftUs();
    if (expected < 0)
      QVERIFY2(!left.has_value(), qPrintable(QString::number(left.value_or(0))));
    else
      QCOMPARE(left, std::optional<int64_t>(expected));
  }

  // Tasks side by side: the media written by all of them per second of
  // running time is the batch's speed, so two at once halve the time left.
  void tasksSideBySide() {
    TManualClock clock;
    TBatchTimeEstimate estimate(clock.Fn());
    estimate.Start(3, {10 * S, 10 * S, 10 * S});
    clock.Now += 2 * S;
    estimate.Progress(0, 2 * S, 10 * S);
    estimate.Progress(1, 2 * S, 10 * S);
    // 26 s of media left at 2 s of media per second.
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(13 * S));
    clock.Now += 8 * S;
    estimate.TaskEnded(0, true);
    estimate.TaskEnded(1, true);
    // The third starts beside nothing: the speed so far still counts both.
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(5 * S));
  }

  void knownTotalsGivenAtStart() {
    TManualClock clock;
    TBatchTimeEstimate estimate(clock.Fn());
    estimate.Start(3, {30 * S, 60 * S, 0});
    clock.Now += 3 * S;
    estimate.Progress(0, 6 * S, 30 * S);
    QVERIFY(!estimate.TimeLeftUs().has_value());  // the third length is unknown
    estimate.Start(2, {30 * S, 60 * S});
    clock.Now += 3 * S;
    estimate.Progress(0, 6 * S, 30 * S);
    // 84 s of media left at 2 s of media per second.
    QCOMPARE(estimate.TimeLeftUs(), std::optional<int64_t>(42 * S));
  }

  void formatsTimeLeft_data() {
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0:00";
    QTest::newRow("part of a second rounds up") << qint64(1) << "0:01";
    QTest::newRow("59.2 s") << qint64(59'200'000) << "1:00";
    QTest::newRow("minutes") << qint64(754 * S) << "12:34";
    QTest::newRow("hours") << qint64(3 * 3600 * S + 5 * 60 * S + 7 * S) << "3:05:07";
  }
  void formatsTimeLeft() {
    QFETCH(qint64, us);
    QFETCH(QString, text);
    QCOMPARE(vc::FormatTimeLeft(us), text);
  }
};

QTEST_GUILESS_MAIN(BatchTimeEstimateTest)
#include "batch_time_estimate_test.moc"
