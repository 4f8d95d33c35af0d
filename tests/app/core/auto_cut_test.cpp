/*
 * Checks vc::ApplyAutoCut, which cuts a head and a tail in seconds off a task's clip, and
 * vc::ClipTimeText, which shows the clip's length or a fallback text. ShownTask builds a record
 * like one the window has shown, with an old clip and marker selection steps 7 and 9. Each table
 * row then gives the source duration, the old clip, the head and tail, and the clip times, track
 * selection and length text expected afterwards. Tasks that are invalid, or whose settings were
 * never saved, must come back untouched.
 */
#include <QTest>

#include "core/auto_cut.h"
#include "core/time_text.h"

constexpr qint64 NoTime = vc::NoTime;
using vc::TCusOutputOptions;
constexpr qint64 UnsetTime = vc::UnsetTime;

namespace {

// Record times are microseconds, so 600 * Sec is shown as 00:10:00.000 in the tables below.
constexpr qint64 Sec = 1'000'000;

// A shown task of duration seconds whose track bar has one step per 40 ms
// picture, with the clip it held before the cut.
TCusOutputOptions ShownTask(qint64 duration, qint64 start, qint64 end) {
  TCusOutputOptions record;
  record.Valid = true;
  record.SettingsSaved = true;
  record.SrcDuration = duration;
  // One track step per 40'000 µs, so a 600 s source gets 15000 steps; a zero or negative duration
  // gets 100 steps.
  record.TrackMax = duration > 0 ? int32_t(duration / 40'000) : 100;
  record.ClipStart = record.ClipSeek = record.ClipOutputStart = start;
  record.ClipEnd = end;
  // Markers: rows whose times must not move expect 7 and 9 back, which shows the selection was
  // left alone.
  record.TrackSelStart = 7;
  record.TrackSelEnd = 9;
  return record;
}

}  // namespace

class AutoCutTest : public QObject {
  Q_OBJECT
 private slots:
  void cuts_head_and_tail_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("oldStart");
    QTest::addColumn<qint64>("oldEnd");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("tail");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("clipTime");
    // 600 s source, 15000 steps.
    QTest::newRow("10/20 on 600 s") << 600 * Sec << qint64(0) << 600 * Sec << 10 << 20 << 10 * Sec
                                    << 580 * Sec << 250 << 14500 << "00:09:30.000";
    // The old 5–50 s clip is replaced: the start becomes 60 s (step 1500) and, with no tail, the
    // end becomes the source's end (600 s, step 15000).
    QTest::newRow("head only") << 600 * Sec << 5 * Sec << 50 * Sec << 60 << 0 << 60 * Sec << 600 * Sec
                               << 1500 << 15000 << "00:09:00.000";
    // A zero head and tail still return true and switch the cut on, with the clip widened to the
    // whole 0–600 s source.
    QTest::newRow("nothing cut still switches on")
        << 600 * Sec << 5 * Sec << 50 * Sec << 0 << 0 << qint64(0) << 600 * Sec << 0 << 15000
        << "00:10:00.000";
    // Head 60 on 30 s: the cut goes on, the times stay as they were.
    QTest::newRow("head longer than source") << 30 * Sec << 2 * Sec << 12 * Sec << 60 << 0 << 2 * Sec
                                             << 12 * Sec << 7 << 9 << "00:00:10.000";
    // Leaving exactly one second gives the same result as a head longer than the source: times and
    // markers stay.
    QTest::newRow("head leaves exactly one second") << 30 * Sec << 2 * Sec << 12 * Sec << 29 << 0
                                                    << 2 * Sec << 12 * Sec << 7 << 9 << "00:00:10.000";
    // The tail does not fit: the start moves, the old end stays when after it.
    QTest::newRow("tail too long, old end kept") << 30 * Sec << 0 * Sec << 28 * Sec << 20 << 20
                                                 << 20 * Sec << 28 * Sec << 500 << 9 << "00:00:08.000";
    // ... and becomes the source's end when there was none or it is before the start.
    QTest::newRow("tail too long, no end yet") << 30 * Sec << UnsetTime << NoTime << 20 << 20
                                               << 20 * Sec << 30 * Sec << 500 << 750 << "00:00:10.000";
    // The old 5 s end lies before the new 20 s start, so the end becomes 30 s, step 30'000'000 /
    // 40'000 = 750.
    QTest::newRow("tail too long, old end before start")
        << 30 * Sec << 0 * Sec << 5 * Sec << 20 << 20 << 20 * Sec << 30 * Sec << 500 << 750
        << "00:00:10.000";
    // With a duration of -1 the call still succeeds and sets both cut flags, but the times and
    // markers stay, and ClipTimeText falls back to "total".
    QTest::newRow("unknown duration") << qint64(-1) << UnsetTime << NoTime << 10 << 10 << UnsetTime
                                      << NoTime << 7 << 9 << "total";
  }
  void cuts_head_and_tail() {
    QFETCH(qint64, duration);
    QFETCH(qint64, oldStart);
    QFETCH(qint64, oldEnd);
    QFETCH(int, head);
    QFETCH(int, tail);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, clipTime);
    TCusOutputOptions record = ShownTask(duration, oldStart, oldEnd);
    // Every row expects success, including rows where no time moves.
    QVERIFY(vc::ApplyAutoCut(record, head, tail));
    QVERIFY(record.CutEnabled);
    QVERIFY(record.CutChecked);
    QCOMPARE(record.ClipStart, start);
    QCOMPARE(record.ClipSeek, start);
    // ClipOutputStart follows the new start; when the start stays unset, the old value is kept.
    QCOMPARE(record.ClipOutputStart, start == UnsetTime ? oldStart : start);
    QCOMPARE(record.ClipEnd, end);
    QCOMPARE(record.TrackSelStart, selStart);
    QCOMPARE(record.TrackSelEnd, selEnd);
    // The text is the clip's length, end minus start, or the fallback when the clip does not
    // count.
    QCOMPARE(vc::ClipTimeText(record, "total"), clipTime);
  }

  // Tasks never shown hold no source properties yet, invalid ones no video.
  void leaves_unshown_and_invalid_tasks() {
    // valid with SettingsSaved false is a task never shown; invalid with SettingsSaved true holds
    // no video; both must be refused.
    for (const bool valid : {true, false}) {
      TCusOutputOptions record = ShownTask(600 * Sec, UnsetTime, NoTime);
      record.Valid = valid;
      record.SettingsSaved = !valid;
      // A copy taken before the call, so every field can be compared against it afterwards.
      const TCusOutputOptions before = record;
      QVERIFY(!vc::ApplyAutoCut(record, 10, 20));
      QCOMPARE(record.CutEnabled, before.CutEnabled);
      QCOMPARE(record.CutChecked, before.CutChecked);
      QCOMPARE(record.ClipStart, before.ClipStart);
      QCOMPARE(record.ClipEnd, before.ClipEnd);
      QCOMPARE(record.TrackSelStart, before.TrackSelStart);
      // The clip times are still unset, so the fallback given is returned as it is.
      QCOMPARE(vc::ClipTimeText(record, "00:10:00.000"), QString("00:10:00.000"));
    }
  }

  void clip_time_text_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<QString>("text");
    // 70 s - 10 s = 60 s, shown as 00:01:00.000.
    QTest::newRow("clip") << true << true << 10 * Sec << 70 * Sec << "00:01:00.000";
    // An empty clip is shown as zero length; only an end before the start falls back.
    QTest::newRow("empty clip") << true << true << 10 * Sec << 10 * Sec << "00:00:00.000";
    QTest::newRow("end before start") << true << true << 10 * Sec << 5 * Sec << "total";
    // The cut must be both enabled and checked; either flag alone gives the fallback.
    QTest::newRow("unchecked") << true << false << 10 * Sec << 70 * Sec << "total";
    QTest::newRow("disabled") << false << true << 10 * Sec << 70 * Sec << "total";
    QTest::newRow("unset") << true << true << UnsetTime << NoTime << "total";
  }
  void clip_time_text() {
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(QString, text);
    // A default record with only the flags and times set: no source properties are needed for the
    // text.
    TCusOutputOptions record;
    record.CutEnabled = enabled;
    record.CutChecked = checked;
    record.ClipStart = start;
    record.ClipEnd = end;
    QCOMPARE(vc::ClipTimeText(record, "total"), text);
  }
};

QTEST_GUILESS_MAIN(AutoCutTest)
#include "auto_cut_test.moc"
