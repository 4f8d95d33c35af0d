// Jobs side by side: the same outputs under the same names as one at a
// time, pause, resume and cancel reaching every running job, a job that
// fails beside one that goes on, and the plan Auto makes.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <map>

#include "batch/batch_fixture.h"
#include "batch/batch_runner.h"
#include "batch/parallel_plan.h"
#include "batch/parallel_setting.h"
#include "batch/source_probe.h"
#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/media_fixture.h"
#include "core/profile_names.h"
#include "core/qt_main_thread_bridge.h"

namespace {

// Runs the reference ffmpeg; "" when it succeeded, else its output.
QString Ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000)) return "ffmpeg did not finish";
  return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAllStandardError());
}

// The decoded pictures and samples of a file, one checksum each (what the
// reference decoder makes of it), without the header lines.
QByteArray FrameSums(const QString& path) {
  QProcess process;
  process.start("ffmpeg", {"-v", "error", "-i", path, "-f", "framemd5", "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return QByteArray();
  QByteArray sums;
  for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
    if (!line.startsWith('#')) sums += line + '\n';
  return sums;
}

int Profile(const char* name) { return vc::FindProfile(QString::fromLatin1(name)); }

}  // namespace

class ParallelBatchTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  vc::TQtMainThreadBridge Bridge;
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.filePath(name); }

  vc::TCusOutputOptions Record(const QString& source, const QString& folder, int profile) {
    return fixture::ProbedRecord(Encoder, source, folder, profile);
  }

  QString Folder(const QString& name) {
    const QString folder = Path(name);
    QDir().mkpath(folder);
    return folder;
  }

  // Every output name with its decoded pictures' and samples' checksums.
  static std::map<QString, QByteArray> Outputs(const std::vector<vc::TBatchJob>& jobs) {
    std::map<QString, QByteArray> outputs;
    for (const vc::TBatchJob& job : jobs) outputs[QFileInfo(job.OutputName).fileName()] = FrameSums(job.OutputName);
    return outputs;
  }

  std::vector<vc::TBatchJob> Run(const std::vector<vc::TCusOutputOptions>& records, int parallel, int* peak) {
    vc::TBatchRunner runner(Encoder);
    runner.SetParallel(parallel);
    for (const vc::TCusOutputOptions& record : records) runner.AddJob(record);
    runner.Submit(vc::TBuildEnvironment());
    if (runner.Plan().Jobs != parallel) return {};
    *peak = 0;
    connect(&runner, &vc::TBatchRunner::JobProgress, this,
            [&] { *peak = std::max(*peak, int(runner.RunningJobIds().size())); });
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    if (runner.Start()) ended.wait(300000);
    return runner.Jobs();
  }

  // Waits until count jobs report progress at once; false on a time-out.
  static bool WaitForRunning(vc::TBatchRunner& runner, size_t count) {
    QSignalSpy progress(&runner, &vc::TBatchRunner::JobProgress);
    for (int i = 0; i < 600 && runner.RunningJobIds().size() < count; ++i) progress.wait(200);
    return runner.RunningJobIds().size() >= count;
  }

  static std::vector<qint64> Sizes(const vc::TBatchRunner& runner) {
    std::vector<qint64> sizes;
    for (const vc::TBatchJob& job : runner.Jobs()) sizes.push_back(QFileInfo(job.OutputName).size());
    return sizes;
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(100);
    QVERIFY(Profile("avi") >= 0 && Profile("mp3") >= 0 && Profile("3gp") >= 0);
    QCOMPARE(Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=60", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000:duration=60", "-c:v", "mpeg4", "-q:v", "5", "-c:a",
                     "aac", Path("long.mkv")}),
             QString());
  }

  // Six sources as users have them (odd sizes, an NTSC rate, a late audio
  // start, an unusual sample rate), two at a time and one at a time: the
  // same names, the same decoded pictures and samples. (Not with XviD: two
  // of its encoders at once in one process now and then code one of the last
  // pictures differently, a valid picture either way.)
  void sideBySideGivesTheSequentialOutputs_data() {
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("encoder");
    QTest::newRow("MPEG-4 AVI") << Profile("avi") << "MPEG4";
    QTest::newRow("MP3") << Profile("mp3") << "";
  }
  void sideBySideGivesTheSequentialOutputs() {
    QFETCH(int, profile);
    QFETCH(QString, encoder);
    const QStringList graphs = {
        "testsrc2=size=320x240:rate=25:duration=3",  "testsrc2=size=322x182:rate=30000/1001:duration=2",
        "mandelbrot=size=256x144:rate=25,trim=duration=3", "testsrc2=size=176x144:rate=15:duration=4",
        "testsrc2=size=320x240:rate=25:duration=2",  "smptebars=size=300x200:rate=24000/1001:duration=3"};
    const QStringList tones = {"sine=frequency=440:sample_rate=48000", "sine=frequency=300:sample_rate=44100",
                               "sine=frequency=500:sample_rate=22050", "sine=frequency=600:sample_rate=32000",
                               "sine=frequency=700:sample_rate=11025", "sine=frequency=800:sample_rate=48000"};
    std::vector<vc::TCusOutputOptions> sequential, sideBySide;
    const QString one = Folder(QString("one_%1%2").arg(profile).arg(encoder));
    const QString two = Folder(QString("two_%1%2").arg(profile).arg(encoder));
    for (int i = 0; i < graphs.size(); ++i) {
      // The fifth is the first again: two outputs of one source take two names.
      const QString source = Path(QString("source%1.mkv").arg(i == 4 ? 0 : i));
      if (!QFile::exists(source)) {
        QStringList arguments = {"-f", "lavfi", "-i", graphs[i], "-f", "lavfi", "-i", tones[i]};
        if (i == 2) arguments = QStringList{"-f", "lavfi", "-i", graphs[i], "-itsoffset", "0.5", "-f", "lavfi", "-i", tones[i]};
        QCOMPARE(Ffmpeg(arguments + QStringList{"-shortest", "-c:v", "mpeg4", "-q:v", "4", "-c:a", "aac", source}),
                 QString());
      }
      sequential.push_back(Record(source, one, profile));
      sideBySide.push_back(Record(source, two, profile));
      sequential.back().VideoEncoder = sideBySide.back().VideoEncoder = encoder;
      QVERIFY(!sequential.back().FileName.isEmpty());
    }
    int peakOne = 0, peakTwo = 0;
    const std::vector<vc::TBatchJob> first = Run(sequential, 1, &peakOne);
    const std::vector<vc::TBatchJob> second = Run(sideBySide, 2, &peakTwo);
    QCOMPARE(first.size(), size_t(6));
    QCOMPARE(second.size(), size_t(6));
    for (const vc::TBatchJob& job : first) QVERIFY2(job.State == vc::TJobState::Done, qPrintable(job.Reason));
    for (const vc::TBatchJob& job : second) QVERIFY2(job.State == vc::TJobState::Done, qPrintable(job.Reason));
    // Never more at once than asked for. Whether two were seen at once
    // depends on the machine's speed (short jobs may end between reports):
    // told, not asserted; the pause test below asserts it on long jobs.
    QCOMPARE(peakOne, 1);
    QVERIFY(peakTwo <= 2);
    qInfo("jobs seen running at once: %d", peakTwo);
    // Job by job, the same name in its own folder.
    for (size_t i = 0; i < first.size(); ++i)
      QCOMPARE(QFileInfo(second[i].OutputName).fileName(), QFileInfo(first[i].OutputName).fileName());
    QCOMPARE(QFileInfo(first[4].OutputName).fileName(), "source0_new002." + QFileInfo(first[0].OutputName).suffix());
    const std::map<QString, QByteArray> a = Outputs(first);
    const std::map<QString, QByteArray> b = Outputs(second);
    QCOMPARE(a.size(), size_t(6));
    for (const auto& [name, sums] : a) {
      QVERIFY2(!sums.isEmpty(), qPrintable(name));
      const QList<QByteArray> one = sums.split('\n'), two = b.at(name).split('\n');
      for (qsizetype line = 0; line < std::max(one.size(), two.size()); ++line)
        QVERIFY2(one.value(line) == two.value(line),
                 qPrintable(QString("%1 differs: %2 | %3").arg(name, one.value(line), two.value(line))));
    }
  }

  // Pause holds every running job, Resume lets all go on, Stop ends all:
  // what the running ones wrote is kept as NAME.partial, the waiting one
  // leaves nothing.
  void pauseResumeAndCancelReachEveryJob() {
    const QString folder = Folder("control");
    const vc::TCusOutputOptions record = Record(Path("long.mkv"), folder, Profile("avi"));
    vc::TBatchRunner runner(Encoder);
    runner.SetParallel(2);
    for (int i = 0; i < 3; ++i) runner.AddJob(record);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 3);
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QVERIFY(runner.Start());
    QVERIFY(WaitForRunning(runner, 2));

    runner.Pause();
    QVERIFY(Encoder.Paused());
    QTest::qWait(600);  // what was under way reaches the files
    const std::vector<qint64> paused = Sizes(runner);
    QTest::qWait(1500);
    QCOMPARE(Sizes(runner), paused);  // neither job writes while paused

    runner.Resume();
    QVERIFY(!Encoder.Paused());
    for (int i = 0; i < 100 && (Sizes(runner)[0] <= paused[0] || Sizes(runner)[1] <= paused[1]); ++i) QTest::qWait(100);
    QVERIFY2(Sizes(runner)[0] > paused[0] && Sizes(runner)[1] > paused[1], "a job did not go on after Resume");

    runner.Stop();
    QVERIFY(ended.wait(60000));
    for (const vc::TBatchJob& job : runner.Jobs()) QCOMPARE(job.State, vc::TJobState::Stopped);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"long_new001.avi.partial", "long_new002.avi.partial"}));
    for (const QString& partial : QDir(folder).entryList(QDir::Files)) {
      const fixture::TProbe probe = fixture::Probe(QDir(folder).filePath(partial));
      QVERIFY2(probe.Ok && probe.VideoStreams == 1 && probe.Duration > 0, qPrintable(partial));
    }
  }

  // A job the encoder refuses at its start, beside one that runs: it fails
  // with the library's own reason (not the other job's lines), the other and
  // the one after it finish.
  void aJobFailsWhileAnotherRuns() {
    const QString folder = Folder("failing");
    const vc::TCusOutputOptions good = Record(Path("long.mkv"), folder, Profile("avi"));
    vc::TCusOutputOptions refused = Record(Path("long.mkv"), folder, Profile("3gp"));
    refused.VideoEncoder = "H.263";
    refused.FrameSize = "320x240";  // not one of the sizes H.263 can code
    vc::TCusOutputOptions clip = good;
    clip.CutEnabled = clip.CutChecked = true;
    clip.ClipStart = clip.ClipSeek = clip.ClipOutputStart = 0;
    clip.ClipEnd = 5'000'000;
    vc::TCusOutputOptions shorter = clip;
    shorter.ClipEnd = 2'000'000;
    vc::TBatchRunner runner(Encoder);
    runner.SetParallel(2);
    const int first = runner.AddJob(clip);
    const int failing = runner.AddJob(refused);
    const int after = runner.AddJob(shorter);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 3);
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QVERIFY(runner.Start());
    QVERIFY(ended.wait(300000));
    const vc::TBatchJob& failed = *runner.Job(failing);
    QCOMPARE(failed.State, vc::TJobState::Failed);
    QVERIFY2(failed.Reason.contains("H.263") || failed.Reason.contains("picture size"), qPrintable(failed.Reason));
    QVERIFY(!QFileInfo::exists(failed.OutputName));
    QVERIFY2(runner.Job(first)->State == vc::TJobState::Done, qPrintable(runner.Job(first)->Reason));
    QVERIFY2(runner.Job(after)->State == vc::TJobState::Done, qPrintable(runner.Job(after)->Reason));
    QVERIFY(runner.Job(first)->Reason.isEmpty());
  }

  // What Auto chooses on machines of a few kinds.
  void autoPlan() {
    const QString folder = Folder("plan");
    const vc::TCusOutputOptions h264Task = Record(Path("long.mkv"), folder, vc::DefaultFormatIndex);
    const vc::TCusOutputOptions aviTask = Record(Path("long.mkv"), folder, Profile("avi"));
    const vc::TResolvedOutput h264 = vc::ResolveOutput(h264Task);
    const vc::TResolvedOutput mp3 = vc::ResolveOutput(Record(Path("long.mkv"), folder, Profile("mp3")));
    const vc::TResolvedOutput avi = vc::ResolveOutput(aviTask);
    const int64_t plenty = int64_t(16) << 30;
    struct Case {
      const char* What;
      std::vector<vc::TResolvedOutput> Tasks;
      int Requested, Cores;
      int64_t Free;
      int Jobs, Threads;
    } cases[] = {
        {"one task", {mp3}, vc::AutoParallel, 8, plenty, 1, 0},
        {"single-threaded: one per core", std::vector(8, mp3), vc::AutoParallel, 4, plenty, 4, 0},
        {"no more than the tasks", std::vector(3, avi), vc::AutoParallel, 8, plenty, 3, 0},
        {"x264: two, cores shared", std::vector(5, h264), vc::AutoParallel, 8, plenty, 2, 4},
        {"x264 on two cores", std::vector(5, h264), vc::AutoParallel, 2, plenty, 2, 1},
        {"x264 alone on one core", std::vector(5, h264), vc::AutoParallel, 1, plenty, 1, 0},
        {"a mixed batch plans for its scaling encoder", {mp3, h264, mp3}, vc::AutoParallel, 4, plenty, 2, 2},
        {"memory: half the free memory bounds", std::vector(8, avi), vc::AutoParallel, 8,
         2 * 3 * vc::EstimatedTaskMemory(avi) + 1, 3, 0},
        {"memory: always one", std::vector(8, avi), vc::AutoParallel, 8, 1, 1, 0},
        {"unknown memory", std::vector(8, avi), vc::AutoParallel, 2, 0, 2, 0},
        {"asked for: taken as given", std::vector(8, avi), 3, 2, 1, 3, 0},
        {"asked for, x264: cores shared", std::vector(8, h264), 4, 8, plenty, 4, 2},
    };
    for (const Case& c : cases) {
      const vc::TParallelPlan plan = vc::PlanParallel(c.Tasks, c.Requested, {c.Cores, c.Free});
      QVERIFY2(plan.Jobs == c.Jobs && plan.ThreadsPerTask == c.Threads,
               qPrintable(QString("%1: %2 jobs, %3 threads").arg(c.What).arg(plan.Jobs).arg(plan.ThreadsPerTask)));
    }
    // The share reaches the encoder's arguments; alone it keeps its own.
    vc::TBuildEnvironment shared;
    shared.ThreadsPerTask = 1;
    QVERIFY(QString::fromStdString(vc::BuildOutputOptions(h264Task, shared).Options).contains("-threads 1 "));
    QVERIFY(!QString::fromStdString(vc::BuildOutputOptions(aviTask, shared).Options).contains("-threads"));
    QVERIFY(vc::EstimatedTaskMemory(h264) > vc::EstimatedTaskMemory(avi));
    QVERIFY(vc::EstimatedTaskMemory(avi) > vc::EstimatedTaskMemory(mp3));
  }

  void settingTextsAndMemoryFigure() {
    QCOMPARE(vc::ParseParallelText("auto"), vc::AutoParallel);
    QCOMPARE(vc::ParseParallelText(" AUTO "), vc::AutoParallel);
    QCOMPARE(vc::ParseParallelText("3"), 3);
    for (const char* bad : {"0", "-2", "two", "", "1.5"}) QCOMPARE(vc::ParseParallelText(bad), -1);
    QCOMPARE(vc::MemAvailableOf("MemTotal: 100 kB\nMemFree:  20 kB\nMemAvailable:   23534844 kB\n"),
             int64_t(23534844) * 1024);
    QCOMPARE(vc::MemAvailableOf("MemTotal: 100 kB\n"), int64_t(0));
    QVERIFY(vc::TMachine::Current().AvailableBytes > 0);
    // Remembered across runs; a damaged value is Auto.
    const QString options = Path("options.ini");
    QCOMPARE(vc::ReadParallelSetting(options), vc::AutoParallel);
    QVERIFY(vc::WriteParallelSetting(options, 2));
    QCOMPARE(vc::ReadParallelSetting(options), 2);
    QVERIFY(vc::WriteParallelSetting(options, vc::AutoParallel));
    QCOMPARE(vc::ReadParallelSetting(options), vc::AutoParallel);
  }
};

QTEST_GUILESS_MAIN(ParallelBatchTest)
#include "parallel_batch_test.moc"
