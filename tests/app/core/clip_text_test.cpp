/*
 * Checks vc::ParseTimeText and vc::ParseClipText against tables of text and expected microseconds.
 * A time is plain seconds, m:s or h:m:s, with a fraction allowed only in the last field and blanks
 * around it ignored. Any text a row marks refused must give an empty optional. A clip is
 * "start-end", or "start-" for one that runs to the source's end, and its end must lie after its
 * start.
 */
#include <QTest>

#include "core/clip_text.h"

class ClipTextTest : public QObject {
  Q_OBJECT
 private slots:
  void times_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("microseconds");  // -1: refused
    QTest::newRow("seconds") << "90" << 90'000'000LL;
    QTest::newRow("fraction") << "61.5" << 61'500'000LL;
    QTest::newRow("minutes") << "1:30" << 90'000'000LL;
    // 1 h + 2 min + 5.25 s = 3725.25 s = 3'725'250'000 µs.
    QTest::newRow("hours") << "01:02:05.250" << 3'725'250'000LL;
    QTest::newRow("zero") << "0" << 0LL;
    QTest::newRow("blanks") << " 2:05 " << 125'000'000LL;
    // After a minutes field the seconds must stay under 60, although "90" on its own is accepted.
    QTest::newRow("sixty seconds") << "1:60" << -1LL;
    QTest::newRow("fraction not last") << "1.5:30" << -1LL;
    QTest::newRow("four fields") << "1:2:3:4" << -1LL;
    // A leading minus is refused, so a dash can only separate the two ends of a clip.
    QTest::newRow("negative") << "-5" << -1LL;
    QTest::newRow("exponent") << "1e3" << -1LL;
    QTest::newRow("empty field") << "1::30" << -1LL;
    QTest::newRow("empty") << "" << -1LL;
    QTest::newRow("word") << "end" << -1LL;
  }
  void times() {
    QFETCH(QString, text);
    QFETCH(qlonglong, microseconds);
    const std::optional<int64_t> time = vc::ParseTimeText(text);
    QCOMPARE(time.has_value(), microseconds >= 0);
    if (time) QCOMPARE(qlonglong(*time), microseconds);
  }

  void clips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qlonglong>("start");
    QTest::addColumn<qlonglong>("end");  // -1: to the end of the source
    QTest::newRow("seconds") << "30-90" << true << 30'000'000LL << 90'000'000LL;
    // 2:05.5 is 125.5 s and 3:05.5 is 185.5 s; both forms mix freely in one clip.
    QTest::newRow("clock times") << "00:02:05.5-3:05.5" << true << 125'500'000LL << 185'500'000LL;
    QTest::newRow("open end") << "10-" << true << 10'000'000LL << -1LL;
    QTest::newRow("end before start") << "90-30" << false << 0LL << 0LL;
    // A clip of zero length is refused here, unlike in ClipTimeText.
    QTest::newRow("empty clip") << "30-30" << false << 0LL << 0LL;
    // "-30" has an empty start, which is refused; it is not read as minus thirty.
    QTest::newRow("no start") << "-30" << false << 0LL << 0LL;
    QTest::newRow("two dashes") << "1-2-3" << false << 0LL << 0LL;
    QTest::newRow("no dash") << "30" << false << 0LL << 0LL;
  }
  void clips() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qlonglong, start);
    QFETCH(qlonglong, end);
    const std::optional<vc::TClipRange> clip = vc::ParseClipText(text);
    QCOMPARE(clip.has_value(), valid);
    if (!clip) return;
    QCOMPARE(qlonglong(clip->Start), start);
    // An open end is an empty optional, not a time.
    QCOMPARE(clip->End.has_value(), end >= 0);
    if (clip->End) QCOMPARE(qlonglong(*clip->End), end);
  }
};

QTEST_GUILESS_MAIN(ClipTextTest)
#include "clip_text_test.moc"
