// A conversion into a folder whose disk fills up: the job fails with the
// system's words and the folder, and what it wrote is removed, not kept as
// a ".partial" that would keep the disk full. The disk is a small tmpfs
// mounted for the test (root only; skipped elsewhere).
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/mount.h>
#include <unistd.h>

#include "batch/batch_fixture.h"
#include "batch/batch_runner.h"
#include "core/message_texts.h"
#include "core/profile_names.h"
#include "core/qt_main_thread_bridge.h"

class FullDiskTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  vc::TQtMainThreadBridge Bridge;
  engine::TFFEncoder Encoder;
  QString Disk;  // the mounted folder; empty when none could be mounted

  QString Path(const QString& name) const { return Dir.filePath(name); }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=8",
                            "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=8", "-c:v", "mpeg4",
                            "-q:v", "3", "-c:a", "aac", Path("film.mkv")});
    QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
    const QString disk = Path("small disk");
    QVERIFY(QDir().mkpath(disk));
    if (geteuid() != 0) QSKIP("a full disk needs a small tmpfs, and mounting one needs root");
    if (::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=200k") != 0)
      QSKIP(qPrintable(QString("cannot mount a small tmpfs here (%1): no full disk to try").arg(qt_error_string(errno))));
    Disk = disk;
  }

  void cleanupTestCase() {
    if (!Disk.isEmpty()) ::umount2(Disk.toLocal8Bit().constData(), MNT_DETACH);
  }

  void fullDiskFailsAndFreesTheSpace() {
    vc::TCusOutputOptions record = fixture::ProbedRecord(Encoder, Path("film.mkv"), Disk, vc::FindProfile("mp4"));
    QVERIFY(!record.FileName.isEmpty());
    vc::TBatchRunner runner(Encoder);
    const int id = runner.AddJob(record);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 1);
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QVERIFY(runner.Start());
    QVERIFY(ended.wait(240000));
    const vc::TBatchJob& job = *runner.Job(id);
    QVERIFY2(job.State == vc::TJobState::Failed, qPrintable(QString("state %1: %2").arg(int(job.State)).arg(job.Reason)));
    QCOMPARE(job.Reason, vc::Messages().MS_DiskFull.arg(QDir::toNativeSeparators(Disk)));
    QVERIFY2(!job.Reason.contains("FFLogger"), qPrintable(job.Reason));
    QCOMPARE(job.PartialName, QString());
    QCOMPARE(QDir(Disk).entryList(QDir::Files | QDir::Hidden), QStringList());
  }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "full_disk_test.moc"
