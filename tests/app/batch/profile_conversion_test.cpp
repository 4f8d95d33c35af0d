// Every profile converts a generated source the way the Convert button does:
// task record, SubmitTask, StartTask(1), terminate notices; ffprobe then reads
// the output with the codecs, size and rates the profile asks for.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "batch/output_policy.h"
#include "core/conversion_fixture.h"
#include "core/media_fixture.h"

// Each test function drives the same encoder, whose libraries are loaded once in initTestCase. So
// the tests that queue tasks directly call ClearTasks before submitting and again after running,
// keeping the task count and index 0 tied to the current test.
class ProfileConversionTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;
  // Filled once in initTestCase and never changed afterwards. Record copies it, so a test can edit
  // its own record without affecting later tests.
  vc::TCusOutputOptions Source;  // the probed source, every setting Auto

  // Dir.path() has no trailing slash, so one is added here. A name such as "out/3" therefore lands
  // under the temporary folder.
  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

  // Builds a submission record from the probed source by choosing a profile row and an output
  // folder. For example, Record(16, folder) asks for row 16, which the data table lists as mp3.
  // The record is returned by value, so callers may change fields such as FileName or the
  // watermark freely.
  vc::TCusOutputOptions Record(int row, const QString& folder) const {
    vc::TCusOutputOptions r = Source;
    r.FormatIndex = row;
    r.OutputFolder = vc::WithTrailingSlash(folder);
    r.SettingsSaved = true;
    return r;
  }

 private slots:
  // The steps must run in this order. The libraries have to be loaded before the encoder's decoder
  // can probe the generated clip, and Source must be probed before any test calls Record.
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(100);
    // MakeSource returns an empty string on success. Comparing it with QString() therefore prints
    // its error text when it fails.
    QCOMPARE(fixture::MakeSource(Path("clip.mp4"), 2), QString());
    Source.FileName = Path("clip.mp4");
    // The width of 320 and the rate of 48000 are checked because the data table expects most
    // profiles to keep a 320x240 picture and 48000 Hz sound.
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), Source));
    QCOMPARE(Source.SrcWidth, 320);
    QCOMPARE(Source.SrcSampleRate, 48000);
    // The parent of the per-row folders that everyProfileConverts creates.
    QVERIFY(QDir().mkpath(Path("out")));
  }

  // One row per profile index. The format column is a name that ffprobe reports for the container.
  // Audio-only profiles leave video and rate empty and use an invalid QSize, which tells the test
  // to expect no video stream and to skip the picture checks.
  void everyProfileConverts_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    // The source picture size, which most profiles keep.
    const QSize s(320, 240);
    // The 3gp profile is the one row that rescales to 176x144 at 15 frames per second with 8000 Hz
    // mono sound.
    QTest::newRow("3gp") << 0 << "3gp" << "h263" << QSize(176, 144) << "15/1" << "aac" << 8000 << 1;
    QTest::newRow("avi") << 1 << "avi" << "mpeg4" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("flv") << 2 << "flv" << "h264" << s << "25/1" << "mp3" << 44100 << 2;
    QTest::newRow("mkv") << 3 << "matroska" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("mov") << 4 << "mov" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("mp4") << 5 << "mp4" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("iphone-h.264") << 6 << "mp4" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("iphone-mpeg4") << 7 << "mp4" << "mpeg4" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("ipod-h.264") << 8 << "mp4" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("ipod-mpeg4") << 9 << "mp4" << "mpeg4" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("psp-h.264") << 10 << "mov" << "h264" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("psp-mpeg4") << 11 << "mov" << "mpeg4" << s << "25/1" << "mp3" << 48000 << 2;
    QTest::newRow("mpg") << 12 << "mpeg" << "mpeg1video" << s << "25/1" << "ac3" << 48000 << 2;
    QTest::newRow("wmv") << 13 << "asf" << "wmv2" << s << "25/1" << "wmav2" << 48000 << 2;
    // From here on the profiles give sound only, so the video columns are empty.
    QTest::newRow("aac") << 14 << "aac" << "" << QSize() << "" << "aac" << 48000 << 2;
    QTest::newRow("ac3") << 15 << "ac3" << "" << QSize() << "" << "ac3" << 48000 << 2;
    QTest::newRow("mp3") << 16 << "mp3" << "" << QSize() << "" << "mp3" << 48000 << 2;
    QTest::newRow("wav") << 17 << "wav" << "" << QSize() << "" << "pcm_s16le" << 48000 << 2;
    QTest::newRow("wma") << 18 << "asf" << "" << QSize() << "" << "wmav2" << 48000 << 2;
  }
  void everyProfileConverts() {
    QFETCH(int, row);
    QFETCH(QString, format);
    QFETCH(QString, video);
    QFETCH(QSize, size);
    QFETCH(QString, rate);
    QFETCH(QString, audio);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    // Clearing first makes TasksCount() and task index 0 refer to this submission alone.
    Encoder.ClearTasks();
    // Each row gets its own folder under out, so outputs of different profiles never share a
    // folder.
    const QString folder = Path("out/" + QString::number(row));
    QVERIFY(QDir().mkpath(folder));
    const vc::TCusOutputOptions record = Record(row, folder);
    const QString error = vc::SubmitTask(record, Encoder);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(Encoder.TasksCount(), 1);
    engine::TOutputOptions output;
    // Reads the output name that SubmitTask assigned to output 0 of task 0. Its extension comes
    // from the profile. Row 16, for example, gives names like clip_new001.mp3, as
    // thirtySameNamedSources shows.
    Encoder.GetOutputOptions(0, 0, output);
    const QString file = QString::fromStdString(output.FileName);
    QVERIFY(file.endsWith("_new001." + vc::ProfileField(row, 0)));

    // RunBatch runs the queued task to completion. AllTerminated requires that the task sent its
    // terminate notice, and Finished without Failed requires a success.
    const fixture::TBatchOutcome outcome = fixture::RunBatch(Encoder);
    QVERIFY(outcome.AllTerminated);
    QCOMPARE(int(outcome.Tasks.size()), 1);
    QVERIFY2(outcome.Tasks[0].Finished && !outcome.Tasks[0].Failed, outcome.Tasks[0].ErrorMessage.c_str());
    // Cleared here so the next data row starts with an empty queue even if this row fails later.
    Encoder.ClearTasks();

    // The output must first pass the application's own finished-file check, and only then is it
    // probed.
    const vc::TOutputVerdict verdict = vc::JudgeFinishedOutput(file, record);
    QVERIFY2(verdict.State == vc::TJobState::Done, qPrintable(verdict.Reason));
    const fixture::TProbe probe = fixture::Probe(file);
    QVERIFY(probe.Ok);
    // ffprobe reports some demuxers as comma-joined lists, such as "mov,mp4,m4a,3gp,3g2,mj2".
    // Splitting on commas lets the mp4 and mov rows both match that one name.
    QVERIFY2(probe.FormatName.split(',').contains(format), qPrintable(probe.FormatName));
    // An empty video column means the profile must produce no video stream at all.
    QCOMPARE(probe.VideoStreams, video.isEmpty() ? 0 : 1);
    QCOMPARE(probe.AudioStreams, 1);
    if (!video.isEmpty()) {
      QCOMPARE(probe.VideoCodec, video);
      QCOMPARE(QSize(probe.Width, probe.Height), size);
      // The check passes if either the stream's frame rate or its average frame rate equals the
      // expected fraction such as "25/1", and prints both rates on failure.
      QVERIFY2(probe.FrameRate == rate || probe.AverageFrameRate == rate,
               qPrintable(probe.FrameRate + " " + probe.AverageFrameRate));
    }
    QCOMPARE(probe.AudioCodec, audio);
    QCOMPARE(probe.SampleRate, sampleRate);
    QCOMPARE(probe.Channels, channels);
    // The window around two seconds leaves room for frames and padding that the encoders add at
    // either end.
    QVERIFY2(probe.Duration > 1.5 && probe.Duration < 2.6, qPrintable(QString::number(probe.Duration)));
  }

  // Sources without sound: a clip without a sound track and a one-picture
  // file. The PSP plays only a film with sound (a silent track is added);
  // a one-picture output is a whole result.
  void sourcesWithoutSound_data() {
    // audioStreams is the number of sound tracks the output must have: 1 where a silent track is
    // added, 0 where none is.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("audioStreams");
    QTest::addColumn<double>("duration");  // s
    QTest::newRow("psp-h.264, no sound") << "silent.mp4" << 10 << 1 << 2.0;
    QTest::newRow("psp-mpeg4, no sound") << "silent.mp4" << 11 << 1 << 2.0;
    // A single picture at 25 frames per second lasts 1/25 = 0.04 s.
    QTest::newRow("psp-h.264, one picture") << "still.mp4" << 10 << 1 << 0.04;
    QTest::newRow("psp-mpeg4, one picture") << "still.mp4" << 11 << 1 << 0.04;
    QTest::newRow("flv, one picture") << "still.mp4" << 2 << 0 << 0.04;
    QTest::newRow("mp4, no sound") << "silent.mp4" << 5 << 0 << 2.0;
  }
  void sourcesWithoutSound() {
    QFETCH(QString, source);
    QFETCH(int, row);
    QFETCH(int, audioStreams);
    QFETCH(double, duration);
    // Both sources are made on the first row, together, and later rows reuse them. Only silent.mp4
    // is checked because still.mp4 is always written right after it.
    if (!QFile::exists(Path("silent.mp4"))) {
      const QStringList picture = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "mpeg4"};
      QCOMPARE(fixture::VideoEncode(picture + QStringList{Path("silent.mp4")}), QString());
      // "-frames:v 1" keeps just the first picture of the same test pattern.
      QCOMPARE(fixture::VideoEncode(picture + QStringList{"-frames:v", "1", Path("still.mp4")}), QString());
    }
    // Record starts from the sound-carrying clip, so FileName is replaced and the properties are
    // probed again to describe the source without sound.
    vc::TCusOutputOptions record = Record(row, Path("out"));
    record.FileName = Path(source);
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), record));
    // The probe reports -1 channels when the source has no sound track.
    QCOMPARE(record.SrcChannels, -1);
    QString file;
    // ConvertOne submits and runs the record with a default build environment, and returns the
    // output path through file.
    const QString error = fixture::ConvertOne(Encoder, record, vc::TBuildEnvironment(), file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const vc::TOutputVerdict verdict = vc::JudgeFinishedOutput(file, record);
    QVERIFY2(verdict.State == vc::TJobState::Done, qPrintable(verdict.Reason));
    const fixture::TProbe probe = fixture::Probe(file);
    QVERIFY(probe.Ok);
    QCOMPARE(probe.VideoStreams, 1);
    QCOMPARE(probe.AudioStreams, audioStreams);
    // The silence lasts as long as the pictures (to the encoder's last frames).
    QVERIFY2(probe.Duration > duration - 0.01 && probe.Duration < duration + 0.2,
             qPrintable(QString::number(probe.Duration)));
  }

  // Where the sound of a file is first heard and where its first picture
  // starts, s on the file's clock: the decoded sound from the file's time 0,
  // 8 kHz mono, and the first loud sample. -1 when not found.
  static double FirstHeard(const QString& file) {
    // "-copyts" keeps the file's own timestamps. "aresample=async=1:first_pts=0" fills with
    // silence back to time 0, so the sample at index i lies at i/8000 s on the file's clock. Mono
    // 16-bit output gives two bytes per sample. For example, byte 8000 is sample 4000, which lies
    // at 0.5 s.
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-copyts", "-i", file, "-map", "0:a", "-af",
                            "aresample=async=1:first_pts=0", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    // A run that takes longer than 60 s is reported as not found (-1).
    if (!ffmpeg.waitForFinished(60000)) return -1;
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    const auto* samples = reinterpret_cast<const int16_t*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
      if (std::abs(samples[i]) >= 2000) return i / 8000.0;
    return -1;
  }
  static double FirstPicture(const QString& file) {
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=start_time", "-of",
                              "csv=p=0", file});
    if (!ffprobe.waitForFinished(60000)) return -1;
    bool ok = false;
    const double start = QString::fromLatin1(ffprobe.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? start : -1;
  }

  // The sound keeps its place from the first picture: a sound starting half
  // a second after the pictures in AVI, which stores sound as a run of
  // samples from the start (it played from the first picture on); a tone
  // from the start in WMV, whose encoder loses its first frame (the tone was
  // heard 64 ms late at 8 kHz).
  void soundKeepsItsPlace_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("itsoffset");  // the sound's start in the source, s
    QTest::addColumn<int>("sampleRate");
    // In the AVI row the tone begins 0.5 s after the pictures.
    QTest::newRow("avi, late sound") << 1 << "0.5" << 48000;
    QTest::newRow("wmv, 8 kHz") << 13 << "0" << 8000;
    QTest::newRow("wmv, 44.1 kHz") << 13 << "0" << 44100;
    QTest::newRow("wmv, late sound") << 13 << "0.5" << 48000;
  }
  void soundKeepsItsPlace() {
    QFETCH(int, row);
    QFETCH(QString, itsoffset);
    QFETCH(int, sampleRate);
    // The name carries the offset and the rate, so each row writes its own source, for example
    // sound_at_0.5_48000.mp4.
    const QString source = Path(QString("sound_at_%1_%2.mp4").arg(itsoffset).arg(sampleRate));
    // The pictures run for 2.5 s and the 2 s tone is shifted by itsoffset, so even a late tone
    // ends within the pictures.
    QCOMPARE(fixture::ReferenceFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2.5",
                                       "-itsoffset", itsoffset, "-f", "lavfi", "-i",
                                       QString("sine=frequency=440:duration=2:sample_rate=%1").arg(sampleRate),
                                       "-c:v", "mpeg4", "-c:a", "aac", "-b:a", "64k", source}),
             QString());
    vc::TCusOutputOptions record = Record(row, Path("out"));
    record.FileName = source;
    QVERIFY(fixture::FillSourceProperties(*Encoder.Decoder(), record));
    QString file;
    const QString error = fixture::ConvertOne(Encoder, record, vc::TBuildEnvironment(), file);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Both times are read from the converted output, not from the source.
    const double heard = FirstHeard(file), picture = FirstPicture(file);
    QVERIFY(heard >= 0 && picture >= 0);
    // Within the encoders' own start delay (MP3 in AVI at 48 kHz: 24 ms).
    const double gap = heard - picture - itsoffset.toDouble();
    QVERIFY2(gap > -0.01 && gap < 0.03, qPrintable(QString("heard %1 s, first picture %2 s").arg(heard).arg(picture)));
  }

  // Same-named sources in one run get consecutive numbers, never a name
  // already used by an earlier task.
  void thirtySameNamedSources() {
    Encoder.ClearTasks();
    const QString folder = Path("same");
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < 30; ++i) {
      // Every submission uses the same source and profile row 16 (mp3), so all thirty outputs
      // would have the same name without numbering.
      const QString error = vc::SubmitTask(Record(16, folder), Encoder);
      QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(Encoder.TasksCount(), 30);
    for (int i = 0; i < 30; ++i) {
      engine::TOutputOptions output;
      Encoder.GetOutputOptions(i, 0, output);
      // arg(i + 1, 3, 10, '0') pads the number to three digits. i = 0 expects clip_new001.mp3 and
      // i = 29 expects clip_new030.mp3.
      QCOMPARE(QString::fromStdString(output.FileName),
               folder + QString("/clip_new%1.mp3").arg(i + 1, 3, 10, QLatin1Char('0')));
    }
    Encoder.ClearTasks();
  }

  // The watermark's scratch folder has a colon, blanks, quotes, a backslash
  // and the graph's own punctuation in its name: the picture must still be
  // found and laid over the video.
  void watermarkFromAnAwkwardFolder() {
    Encoder.ClearTasks();
    const QString tmp = Path("Tmp: a \"b\" 'c' d\\e [f],g;h=i/");
    QVERIFY(QDir().mkpath(tmp));
    // An opaque red picture 40 by 20 placed at (10, 10) covers x 10 to 49 and y 10 to 29. The
    // sampled pixel (30, 20) therefore lies inside it.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 0));
    QVERIFY(logo.save(Path("logo red.png")));
    vc::TCusOutputOptions r = Record(1, Path("out"));
    r.WatermarkActive = true;
    r.WatermarkFile = Path("logo red.png");
    r.WatermarkX = 10;
    r.WatermarkY = 10;
    vc::TBuildEnvironment environment;
    environment.TmpFolder = tmp;
    const QString error = vc::SubmitTask(r, Encoder, environment);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Submission leaves the watermark picture in the scratch folder as 1.png.
    QVERIFY(QFile::exists(tmp + "1.png"));
    engine::TOutputOptions output;
    Encoder.GetOutputOptions(0, 0, output);
    const QString file = QString::fromStdString(output.FileName);
    const fixture::TBatchOutcome outcome = fixture::RunBatch(Encoder);
    QVERIFY(outcome.AllTerminated);
    QVERIFY2(outcome.Tasks.size() == 1 && outcome.Tasks[0].Finished, outcome.Tasks[0].ErrorMessage.c_str());
    Encoder.ClearTasks();

    QProcess ffmpeg;
    // "-y" overwrites the output, and only the first frame is written.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", file, "-frames:v", "1", Path("frame.png")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    const QImage frame(Path("frame.png"));
    // Profile row 1 (avi) keeps the 320x240 source size, so the sample point has the same position
    // in both images.
    QCOMPARE(frame.size(), QSize(320, 240));
    const QColor inside = frame.pixelColor(30, 20);
    QVERIFY2(inside.red() > 200 && inside.green() < 60 && inside.blue() < 60, qPrintable(inside.name()));
    // The source itself is not red there.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", Source.FileName, "-frames:v", "1", Path("source.png")});
    QVERIFY(ffmpeg.waitForFinished(60000));
    const QColor plain = QImage(Path("source.png")).pixelColor(30, 20);
    QVERIFY2(!(plain.red() > 200 && plain.green() < 60 && plain.blue() < 60), qPrintable(plain.name()));
  }

  // Failures come back as message text and queue nothing. A missing source gives MS_ErrorOpen, and
  // a missing output folder gives MS_ErrorCvt. Each message must be followed by a space and some
  // detail.
  void failuresComeBackAsTexts() {
    Encoder.ClearTasks();
    vc::TCusOutputOptions missingSource = Record(16, Path("out"));
    missingSource.FileName = Path("no such source.mp4");
    const QString open = vc::SubmitTask(missingSource, Encoder);
    QVERIFY2(open.startsWith(vc::Messages().MS_ErrorOpen + " ") && open.size() > vc::Messages().MS_ErrorOpen.size() + 1,
             qPrintable(open));
    QCOMPARE(Encoder.TasksCount(), 0);

    const QString cvt = vc::SubmitTask(Record(16, Path("missing folder")), Encoder);
    QVERIFY2(cvt.startsWith(vc::Messages().MS_ErrorCvt + " ") && cvt.size() > vc::Messages().MS_ErrorCvt.size() + 1,
             qPrintable(cvt));
    QCOMPARE(Encoder.TasksCount(), 0);
    // A refused submission must not create the output folder it named.
    QVERIFY(!QDir(Path("missing folder")).exists());
  }
};

QTEST_GUILESS_MAIN(ProfileConversionTest)
#include "profile_conversion_test.moc"
