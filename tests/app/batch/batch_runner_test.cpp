// The batch layer on the sources users have: late starts, cut-off files, a
// source without a duration, a clip. Each is run through TBatchRunner as
// both front ends run it; its length is compared with what the reference
// command line makes of the same source with the same argument texts.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "batch/batch_fixture.h"
#include "batch/batch_runner.h"
#include "batch/job_admission.h"
#include "batch/media_extent.h"
#include "batch/output_name_reservation.h"
#include "batch/output_policy.h"
#include "batch/source_probe.h"
#include "core/app_folder.h"
#include "core/message_texts.h"
#include "core/profile_names.h"
#include "core/media_fixture.h"
#include "core/qt_main_thread_bridge.h"
#include "engine/decoder.h"

Q_DECLARE_METATYPE(vc::TJobState)

namespace {

constexpr int Mp4Profile = 5;

// Runs the reference ffmpeg; "" when it succeeded, else its output.
QString Ffmpeg(const QStringList& arguments, const QString& standardOutput = QString()) {
  QProcess process;
  if (!standardOutput.isEmpty()) process.setStandardOutputFile(standardOutput);
  process.start("ffmpeg", QStringList{"-v", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000)) return "ffmpeg did not finish";
  return process.exitCode() == 0 ? QString() : QString::fromLocal8Bit(process.readAllStandardError());
}

QStringList Picture(int seconds) {
  return {"-f", "lavfi", "-i", QString("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds)};
}
QStringList Tone(int seconds) {
  return {"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
}
const QStringList Codecs = {"-c:v", "mpeg4", "-q:v", "5", "-g", "25", "-c:a", "aac"};

// The first part of a file, as a crash or a full disk leaves it.
bool KeepFirstPart(const QString& from, const QString& to, double part) {
  QFile in(from);
  QFile out(to);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = in.readAll();
  return out.write(bytes.left(qsizetype(bytes.size() * part))) > 0;
}

double Seconds(int64_t us) { return us / 1e6; }

}  // namespace

class BatchRunnerTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  vc::TQtMainThreadBridge Bridge;
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.filePath(name); }

  vc::TCusOutputOptions Record(const QString& source, const QString& folder) {
    return fixture::ProbedRecord(Encoder, source, folder, Mp4Profile);
  }

  // One batch to its end; the runner's jobs afterwards.
  std::vector<vc::TBatchJob> RunJobs(const std::vector<vc::TCusOutputOptions>& records) {
    vc::TBatchRunner runner(Encoder);
    for (const vc::TCusOutputOptions& record : records) runner.AddJob(record);
    runner.Submit(vc::TBuildEnvironment());
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    if (runner.Start()) ended.wait(240000);
    return runner.Jobs();
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(100);
    QCOMPARE(Ffmpeg(Tone(6) + QStringList{"-itsoffset", "3"} + Picture(3) +
                    QStringList{"-map", "1:v", "-map", "0:a", "-fps_mode", "passthrough"} + Codecs + QStringList{Path("late_video.mp4")}),
             QString());
    QCOMPARE(Ffmpeg(Picture(6) + QStringList{"-itsoffset", "3"} + Tone(3) +
                    QStringList{"-map", "0:v", "-map", "1:a", "-fps_mode", "passthrough"} + Codecs + QStringList{Path("late_audio.mp4")}),
             QString());
    QCOMPARE(Ffmpeg(Picture(6) + QStringList{"-itsoffset", "3"} + Tone(3) +
                    QStringList{"-map", "0:v", "-map", "1:a", "-fps_mode", "passthrough"} + Codecs + QStringList{Path("late_audio.mkv")}),
             QString());
    QCOMPARE(Ffmpeg(Picture(6) + Tone(6) + Codecs + QStringList{Path("whole.mkv")}), QString());
    // Songs with their cover: a still attached to the file, no video.
    QCOMPARE(Ffmpeg(Tone(4) + QStringList{"-f", "lavfi", "-i", "testsrc2=size=300x300:rate=1:duration=1", "-frames:v", "1",
                                          "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "mjpeg",
                                          "-disposition:v", "attached_pic", Path("song_cover.mp3")}),
             QString());
    QCOMPARE(Ffmpeg(Tone(4) + QStringList{"-f", "lavfi", "-i", "testsrc2=size=300x300:rate=1:duration=1", "-frames:v", "1",
                                          "-map", "0", "-map", "1", "-c:a", "aac", "-c:v", "png",
                                          "-disposition:v", "attached_pic", Path("tune_cover.m4a")}),
             QString());
    QVERIFY(KeepFirstPart(Path("whole.mkv"), Path("cut.mkv"), 0.6));
    QCOMPARE(Ffmpeg(Picture(6) + Tone(6) + Codecs + QStringList{"-movflags", "+faststart", Path("whole.mp4")}),
             QString());
    QVERIFY(KeepFirstPart(Path("whole.mp4"), Path("cut.mp4"), 0.6));
    // Every stream starts 10 s into the file; the header's 18 s count from 0.
    QCOMPARE(Ffmpeg(Picture(6) + Tone(6) + Codecs + QStringList{"-output_ts_offset", "10", Path("starts_late.mp4")}),
             QString());
    // Written to a pipe: the container never learns its length.
    QCOMPARE(Ffmpeg(Picture(6) + Tone(6) + Codecs + QStringList{"-f", "matroska", "pipe:1"}, Path("streamed.mkv")),
             QString());
  }

  void sources_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("clipStart");  // < 0: no clip
    QTest::addColumn<double>("clipEnd");
    QTest::addColumn<double>("expected");   // seconds of media the output must hold
    QTest::addColumn<double>("within");
    QTest::addColumn<vc::TJobState>("state");
    using S = vc::TJobState;
    QTest::newRow("late-starting video") << "late_video.mp4" << -1.0 << 0.0 << 3.0 << 0.2 << S::Done;
    QTest::newRow("late-starting audio") << "late_audio.mp4" << -1.0 << 0.0 << 6.0 << 0.2 << S::Done;
    QTest::newRow("cut-off mkv") << "cut.mkv" << -1.0 << 0.0 << 3.6 << 0.6 << S::DoneWithWarning;
    QTest::newRow("cut-off mp4") << "cut.mp4" << -1.0 << 0.0 << 3.6 << 0.6 << S::DoneWithWarning;
    QTest::newRow("media starts at 10 s") << "starts_late.mp4" << -1.0 << 0.0 << 6.0 << 0.2 << S::Done;
    QTest::newRow("no duration") << "streamed.mkv" << -1.0 << 0.0 << 6.0 << 0.2 << S::Done;
    QTest::newRow("clip") << "whole.mkv" << 1.0 << 3.0 << 2.0 << 0.2 << S::Done;
  }
  void sources() {
    QFETCH(QString, source);
    QFETCH(double, clipStart);
    QFETCH(double, clipEnd);
    QFETCH(double, expected);
    QFETCH(double, within);
    QFETCH(vc::TJobState, state);
    const QString folder = Path(QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    vc::TCusOutputOptions record = Record(Path(source), folder);
    QVERIFY(!record.FileName.isEmpty());
    if (clipStart >= 0) {
      record.CutEnabled = record.CutChecked = true;
      record.ClipStart = record.ClipSeek = int64_t(clipStart * 1e6);
      record.ClipEnd = int64_t(clipEnd * 1e6);
      record.ClipOutputStart = record.ClipStart;
    }
    const double planned = Seconds(vc::ExpectedOutputDuration(record));
    QVERIFY2(qAbs(planned - expected) <= within, qPrintable(QString::number(planned)));

    const std::vector<vc::TBatchJob> jobs = RunJobs({record});
    QCOMPARE(int(jobs.size()), 1);
    const vc::TBatchJob& job = jobs[0];
    QVERIFY2(job.State == state, qPrintable(QString("state %1: %2").arg(int(job.State)).arg(job.Reason)));
    QCOMPARE(job.Reason.isEmpty(), state == vc::TJobState::Done);
    QVERIFY(QFileInfo(job.OutputName).size() > 0);  // kept, warning or not
    // At least what was expected (a constant-rate output may fill a late
    // start with repeated pictures, as the reference does too).
    const vc::TMediaExtent output = vc::MeasureFileExtent(job.OutputName);
    QVERIFY2(Seconds(output.Length()) >= expected - within, qPrintable(QString::number(Seconds(output.Length()))));

    // The same argument texts through the reference command line.
    const engine::TInputOptions input = vc::BuildInputOptions(record);
    vc::TBuildEnvironment environment;
    environment.OutputFileName = Path(QString(QTest::currentDataTag()) + "_reference.mp4");
    const engine::TOutputOptions reference = vc::BuildOutputOptions(record, environment);
    QCOMPARE(Ffmpeg(QProcess::splitCommand(QString::fromStdString(input.Options)) +
                    QStringList{"-i", record.FileName} +
                    QProcess::splitCommand(QString::fromStdString(reference.Options)) +
                    QStringList{environment.OutputFileName}),
             QString());
    const double referenceLength = Seconds(vc::MeasureFileExtent(environment.OutputFileName).Length());
    qInfo("%s: expected %.2f s, output %.2f s, reference %.2f s, %s", QTest::currentDataTag(), planned,
          Seconds(output.Length()), referenceLength, job.Reason.isEmpty() ? "done" : "kept with a warning");
    QVERIFY2(qAbs(Seconds(output.Length()) - referenceLength) <= 0.1,
             qPrintable(QString("ours %1 s, reference %2 s").arg(Seconds(output.Length())).arg(referenceLength)));
  }

  // The sound of a film whose sound starts 3 s after its pictures: the
  // output holds the 3 s there are, and that is no shortfall.
  void soundOfAFilmWithALateSoundTrack_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("profile");
    QTest::newRow("MP4 into MP3") << "late_audio.mp4" << "mp3";
    QTest::newRow("MKV into M4A") << "late_audio.mkv" << "m4a";
    QTest::newRow("MKV into Opus") << "late_audio.mkv" << "opus";
  }
  void soundOfAFilmWithALateSoundTrack() {
    QFETCH(QString, source);
    QFETCH(QString, profile);
    const QString folder = Path(QString("sound ") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    vc::TCusOutputOptions record = Record(Path(source), folder);
    record.FormatIndex = vc::FindProfile(profile);
    QVERIFY(record.FormatIndex >= 0);
    const std::vector<vc::TBatchJob> jobs = RunJobs({record});
    QCOMPARE(int(jobs.size()), 1);
    QVERIFY2(jobs[0].State == vc::TJobState::Done, qPrintable(jobs[0].Reason));
    const double length = Seconds(vc::MeasureFileExtent(jobs[0].OutputName).Length());
    QVERIFY2(length >= 2.8, qPrintable(QString::number(length)));
  }

  // A song with its cover is a sound file: an audio profile converts all of
  // it without a warning, a video profile skips it as no video (the cover
  // made it a one-picture video, or a failure in MP4).
  void songsWithTheirCover_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<vc::TJobState>("state");
    using S = vc::TJobState;
    QTest::newRow("MP3 with cover into MP3") << "song_cover.mp3" << "mp3" << S::Done;
    QTest::newRow("M4A with cover into MP3") << "tune_cover.m4a" << "mp3" << S::Done;
    QTest::newRow("M4A with cover into Opus") << "tune_cover.m4a" << "opus" << S::Done;
    QTest::newRow("MP3 with cover into MP4") << "song_cover.mp3" << "mp4" << S::Skipped;
    QTest::newRow("M4A with cover into AVI") << "tune_cover.m4a" << "avi" << S::Skipped;
  }
  void songsWithTheirCover() {
    QFETCH(QString, source);
    QFETCH(QString, profile);
    QFETCH(vc::TJobState, state);
    const QString folder = Path(QString("cover ") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    vc::TCusOutputOptions record;
    record.FileName = Path(source);
    const vc::TSourceProbe probe = vc::ProbeSourceInto(*Encoder.Decoder(), record);
    Encoder.Decoder()->CloseFile();
    QVERIFY(probe.Opened && probe.HasAudio && !probe.HasVideo);
    record = Record(Path(source), folder);
    record.FormatIndex = vc::FindProfile(profile);
    // What both front ends ask before a job is run.
    const QString skip = vc::SkipReasonOf(record);
    if (state == vc::TJobState::Skipped) {
      QCOMPARE(skip, vc::Messages().MS_SkipNotVideo);
      return;
    }
    QCOMPARE(skip, QString());
    const std::vector<vc::TBatchJob> jobs = RunJobs({record});
    QCOMPARE(int(jobs.size()), 1);
    QVERIFY2(jobs[0].State == state, qPrintable(QString("state %1: %2").arg(int(jobs[0].State)).arg(jobs[0].Reason)));
    const double length = Seconds(vc::MeasureFileExtent(jobs[0].OutputName).Length());
    QVERIFY2(qAbs(length - 4.0) < 0.2, qPrintable(QString::number(length)));
  }

  // A recording still being written when its conversion starts: the output
  // holds what the file had, and the job says the source grew.
  void sourceThatGrowsWhileConverted() {
    const QString folder = Path("growing");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(Ffmpeg(Picture(6) + Tone(6) + Codecs + QStringList{"-f", "mpegts", Path("recording.ts")}), QString());
    QVERIFY(KeepFirstPart(Path("recording.ts"), Path("growing.ts"), 0.5));
    const vc::TCusOutputOptions record = Record(Path("growing.ts"), folder);
    QVERIFY(!record.FileName.isEmpty());
    vc::TBatchRunner runner(Encoder);
    const int id = runner.AddJob(record);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 1);
    // The recorder writes on once the job has taken the file.
    {
      QFile whole(Path("recording.ts"));
      QFile growing(Path("growing.ts"));
      QVERIFY(whole.open(QIODevice::ReadOnly) && growing.open(QIODevice::Append));
      const QByteArray bytes = whole.readAll();
      QVERIFY(growing.write(bytes.mid(growing.size())) > 0);
    }
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QVERIFY(runner.Start());
    QVERIFY(ended.wait(240000));
    const vc::TBatchJob& job = *runner.Job(id);
    QVERIFY2(job.State == vc::TJobState::DoneWithWarning, qPrintable(QString("state %1: %2").arg(int(job.State)).arg(job.Reason)));
    QVERIFY2(job.Reason.contains(vc::Messages().MS_SourceGrew.arg(QDir::toNativeSeparators(job.OutputName))),
             qPrintable(job.Reason));
    QVERIFY(QFileInfo(job.OutputName).size() > 0);
  }

  // An MP4 whose index comes last, cut off before it: a media file that
  // cannot be read, told apart from a file that is no media at all.
  void cutOffBeforeItsIndex_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unreadableMedia");
    QTest::newRow("MP4 cut before its index") << "cut_index.mp4" << true;
    QTest::newRow("text named .mp4") << "notes.mp4" << false;
  }
  void cutOffBeforeItsIndex() {
    QFETCH(QString, name);
    QFETCH(bool, unreadableMedia);
    if (!QFileInfo::exists(Path("cut_index.mp4"))) {
      QCOMPARE(Ffmpeg(Picture(4) + Tone(4) + Codecs + QStringList{Path("index_last.mp4")}), QString());
      QVERIFY(KeepFirstPart(Path("index_last.mp4"), Path("cut_index.mp4"), 0.7));
      QFile notes(Path("notes.mp4"));
      QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("shopping: milk, bread, tea\n") > 0);
    }
    vc::TCusOutputOptions record;
    record.FileName = Path(name);
    const vc::TSourceProbe probe = vc::ProbeSourceInto(*Encoder.Decoder(), record);
    Encoder.Decoder()->CloseFile();
    QVERIFY(!probe.Opened);
    QCOMPARE(probe.Unreadable, unreadableMedia);
  }

  // A source gone after it was added fails alone: the others convert and
  // nothing of it is left; a skipped job is reported, never run.
  void failedAndSkippedJobsLeaveNothing() {
    const QString folder = Path("mixed");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(Path("whole.mkv"), Path("gone.mkv")));
    const vc::TCusOutputOptions good = Record(Path("whole.mkv"), folder);
    const vc::TCusOutputOptions gone = Record(Path("gone.mkv"), folder);
    QVERIFY(QFile::remove(Path("gone.mkv")));
    vc::TBatchRunner runner(Encoder);
    const int skipped = runner.AddJob(good, "an encoder refuses these settings");
    const int failed = runner.AddJob(gone);
    const int converted = runner.AddJob(good);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 1);
    QCOMPARE(runner.Job(skipped)->State, vc::TJobState::Skipped);
    QCOMPARE(runner.Job(failed)->State, vc::TJobState::Failed);
    QVERIFY(!runner.Job(failed)->Reason.isEmpty());
    QVERIFY(!QFileInfo::exists(runner.Job(failed)->OutputName));
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QSignalSpy jobEnded(&runner, &vc::TBatchRunner::JobEnded);
    QVERIFY(runner.Start());
    QVERIFY(ended.wait(240000));
    QCOMPARE(jobEnded.size(), 1);
    QCOMPARE(jobEnded[0][0].toInt(), converted);
    QCOMPARE(runner.Job(converted)->State, vc::TJobState::Done);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"whole_new001.mp4"});
  }

  // Stopped jobs, the running one and the ones that never ran.
  void stoppedBatchLeavesNoPartialFile() {
    const QString folder = Path("stopped");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(Ffmpeg(Picture(60) + Tone(60) + Codecs + QStringList{Path("long.mkv")}), QString());
    const vc::TCusOutputOptions record = Record(Path("long.mkv"), folder);
    vc::TBatchRunner runner(Encoder);
    runner.AddJob(record);
    runner.AddJob(record);
    QCOMPARE(runner.Submit(vc::TBuildEnvironment()), 2);
    QSignalSpy progress(&runner, &vc::TBatchRunner::JobProgress);
    QSignalSpy ended(&runner, &vc::TBatchRunner::BatchEnded);
    QVERIFY(runner.Start());
    QVERIFY(progress.wait(60000));
    runner.Stop();
    QVERIFY(ended.wait(60000));
    for (const vc::TBatchJob& job : runner.Jobs()) QCOMPARE(job.State, vc::TJobState::Stopped);
    // What the running one got to is kept under a name no one takes for a
    // result; the one that never ran leaves nothing.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"long_new001.mp4.partial"});
  }

  // Closing the window: stop and wait; nothing is left under an output name.
  void stopAndWaitRemovesThePartialFile() {
    const QString folder = Path("closed");
    QVERIFY(QDir().mkpath(folder));
    vc::TBatchRunner runner(Encoder);
    runner.AddJob(Record(Path("long.mkv"), folder));
    runner.Submit(vc::TBuildEnvironment());
    QSignalSpy progress(&runner, &vc::TBatchRunner::JobProgress);
    QVERIFY(runner.Start());
    QVERIFY(progress.wait(60000));
    runner.StopAndWait();
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"long_new001.mp4.partial"});
    QVERIFY(!Encoder.Working());
  }

  void reservedNamesAreNeverShared() {
    const QString folder = Path("names");
    QVERIFY(QDir().mkpath(folder));
    QFile taken(QDir(folder).filePath("a_new001.mp4"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QStringList names;
    for (int i = 0; i < 3; ++i) names << QFileInfo(vc::ReserveOutputName(folder, "/x/a.mov", "mp4")).fileName();
    QCOMPARE(names, (QStringList{"a_new002.mp4", "a_new003.mp4", "a_new004.mp4"}));
    QString error;
    QVERIFY(vc::ReserveOutputName(Path("no/such/folder"), "/x/a.mov", "mp4", &error).isEmpty());
    QVERIFY2(error.contains("no/such/folder"), qPrintable(error));
  }

  void expectedDurationPrefersTheClipThenTheMeasuredMedia() {
    vc::TCusOutputOptions r;
    r.SrcDuration = 9'000'000;
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(9'000'000));
    r.SrcMediaDuration = 4'000'000;
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(4'000'000));
    r.CutEnabled = r.CutChecked = true;
    r.ClipStart = 1'000'000;
    r.ClipEnd = 3'500'000;
    QCOMPARE(vc::ExpectedOutputDuration(r), int64_t(2'500'000));
  }

  // The output check reads an output's end from its packets' times; that
  // must be what decoding it finds, in every container the profiles write
  // (B-frames, decoding-time-only packets, no packet durations).
  void packetTimesGiveTheDecodedExtent_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("name");
    QTest::newRow("MP4 x264 B-frames") << QStringList{"-c:v", "libx264", "-preset", "veryfast", "-g", "50"} << "x264.mp4";
    QTest::newRow("AVI MPEG-4 B-frames") << QStringList{"-c:v", "mpeg4", "-bf", "2", "-g", "30"} << "bframes.avi";
    QTest::newRow("AVI XviD") << QStringList{"-c:v", "libxvid"} << "xvid.avi";
    QTest::newRow("MKV") << QStringList{"-c:v", "mpeg4", "-g", "300"} << "long_gop.mkv";
    QTest::newRow("WMV") << QStringList{"-c:v", "wmv2", "-c:a", "wmav2"} << "w.wmv";
    QTest::newRow("FLV") << QStringList{"-c:v", "flv1", "-c:a", "libmp3lame", "-ar", "44100"} << "f.flv";
    QTest::newRow("MPEG-2 PS") << QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "vob"} << "m.mpg";
    QTest::newRow("3GP H.263") << QStringList{"-c:v", "h263", "-s", "352x288", "-c:a", "aac", "-ar", "8000", "-ac", "1"} << "h.3gp";
    QTest::newRow("NTSC MP4") << QStringList{"-r", "30000/1001", "-c:v", "libx264", "-preset", "veryfast"} << "ntsc.mp4";
  }
  void packetTimesGiveTheDecodedExtent() {
    QFETCH(QStringList, options);
    QFETCH(QString, name);
    QCOMPARE(Ffmpeg(Picture(5) + Tone(5) + QStringList{"-c:a", "aac"} + options + QStringList{Path(name)}), QString());
    const vc::TMediaExtent packets = vc::MeasureFileExtent(Path(name));
    engine::TFFDecoder decoder;
    QVERIFY(decoder.OpenFile(Path(name).toStdString()));
    const vc::TMediaExtent decoded = vc::MeasureMediaExtent(decoder);
    QVERIFY(packets.Known() && decoded.Known());
    // The length is what the check compares; an AVI with B-frames stamps its
    // decoded pictures one frame later than its packets, both ends alike.
    const double frame = 1.0 / 25;
    QVERIFY2(qAbs(Seconds(packets.Length()) - Seconds(decoded.Length())) < frame / 2 &&
                 qAbs(Seconds(packets.Start) - Seconds(decoded.Start)) < frame * 1.5,
             qPrintable(QString("packets %1..%2 s, decoded %3..%4 s")
                            .arg(Seconds(packets.Start)).arg(Seconds(packets.End))
                            .arg(Seconds(decoded.Start)).arg(Seconds(decoded.End))));
  }

  // A voice memo in AMR: the container has no length, only the file's size
  // over a guessed bit rate (8.258 s for these 8.000 s); the packets' times
  // give the length, and a guess claims no missing end.
  void soundLengthWithoutAHeader() {
    QByteArray memo("#!AMR\n");
    for (int frame = 0; frame < 400; ++frame) {  // 20 ms each at 12.2 kbit/s
      memo += char(0x3C);
      for (int i = 0; i < 31; ++i) memo += char((frame * 31 + i) * 97 % 251);
    }
    QFile file(Path("memo.amr"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(memo);
    file.close();
    vc::TCusOutputOptions record;
    record.FileName = Path("memo.amr");
    const vc::TSourceProbe probe = vc::ProbeSourceInto(*Encoder.Decoder(), record);
    Encoder.Decoder()->CloseFile();
    QVERIFY(probe.Opened && probe.HasAudio);
    QVERIFY2(qAbs(Seconds(record.SrcMediaDuration) - 8.0) < 0.001, qPrintable(QString::number(Seconds(record.SrcMediaDuration))));
    QCOMPARE(record.SrcMissingEnd, int64_t(0));
  }

  void unreadableOutputs() {
    vc::TCusOutputOptions r;
    r.SrcDuration = 4'000'000;
    QCOMPARE(vc::JudgeFinishedOutput(Path("none.mp4"), r).State, vc::TJobState::Failed);
    QFile empty(Path("empty.mp4"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(vc::JudgeFinishedOutput(Path("empty.mp4"), r).State, vc::TJobState::Failed);
  }
};

QTEST_GUILESS_MAIN(BatchRunnerTest)
#include "batch_runner_test.moc"
