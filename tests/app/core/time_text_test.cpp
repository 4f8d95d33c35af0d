/*
 * Checks, row by row, that vc::FormatTime turns microseconds into zero-padded
 * hours:minutes:seconds.milliseconds, dropping leftover microseconds (1,234,567 gives
 * 00:00:01.234) and letting hours grow past two digits (360,000,000,000 gives 100:00:00.000).
 */
#include <QTest>

#include "core/time_text.h"

class TimeTextTest : public QObject {
  Q_OBJECT
 private slots:
  void formats_data() {
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00.000";
    QTest::newRow("ten minutes") << qint64(600'000'000) << "00:10:00.000";
    QTest::newRow("milliseconds truncated") << qint64(1'234'567) << "00:00:01.234";
    QTest::newRow("hours beyond two digits") << qint64(360'000'000'000) << "100:00:00.000";
  }
  void formats() {
    QFETCH(qint64, us);
    QFETCH(QString, text);
    QCOMPARE(vc::FormatTime(us), text);
  }
};

QTEST_GUILESS_MAIN(TimeTextTest)
#include "time_text_test.moc"
