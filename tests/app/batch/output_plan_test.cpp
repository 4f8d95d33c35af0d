// The output plan: what Auto resolves to for a spread of sources and
// profiles, how the parallel plan reads the resolved outputs (H.265 and AV1
// planned as themselves), and the numbered-name rule in its two modes.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "batch/job_admission.h"
#include "batch/parallel_plan.h"
#include "core/argument_builder.h"
#include "core/output_naming.h"
#include "core/profile_names.h"
#include "core/track_fixture.h"

using vc::TCusOutputOptions;

namespace {

struct TSource {
  const char* Name;
  int Width, Height, SarNum, SarDen, Rotation;
  double FrameRate;
  int SampleRate, Channels, AudioBitRate, AudioBits, Transfer;
};

// Probe records as the probe fills them (no audio: -1).
const TSource Sources[] = {
    {"1080p29.97 stereo 48k", 1920, 1080, 1, 1, 0, 29.97, 48000, 2, 192000, 0, 2},
    {"640x480 mono 22050", 640, 480, 1, 1, 0, 25, 22050, 1, 64000, 0, 2},
    {"phone 1280x720 turned", 1280, 720, 1, 1, 90, 30, 48000, 2, 128000, 0, 2},
    {"HDR 3840x2160", 3840, 2160, 1, 1, 0, 23.976, 48000, 6, 384000, 0, 16},
    {"DVD 720x480 32:27", 720, 480, 32, 27, 0, 29.97, 48000, 2, 192000, 0, 2},
    {"FLAC 96k audio only", 0, 0, 1, 1, 0, 0, 96000, 2, 2000000, 24, 2},
};

TCusOutputOptions Record(const char* sourceName, const QString& profile) {
  TCusOutputOptions r;
  for (const TSource& s : Sources) {
    if (qstrcmp(s.Name, sourceName) != 0) continue;
    r.SrcWidth = s.Width;
    r.SrcHeight = s.Height;
    r.SrcSarNum = s.SarNum;
    r.SrcSarDen = s.SarDen;
    r.SrcRotation = s.Rotation;
    r.SrcFrameRate = s.FrameRate;
    r.SrcSampleRate = s.SampleRate;
    r.SrcChannels = s.Channels;
    r.SrcAudioBitRate = s.AudioBitRate;
    r.SrcAudioBits = s.AudioBits;
    r.SrcColorTransfer = s.Transfer;
  }
  r.FileName = QStringLiteral("/videos/source.mov");
  r.OutputFolder = QStringLiteral("/out/");
  r.SettingsSaved = true;
  r.FormatIndex = vc::FindProfile(profile);
  return r;
}

const vc::TMachine FourCores{4, int64_t(16) << 30};

// The share each video encoder gets when two such tasks run side by side on four cores.
int SharedThreads(const vc::TResolvedOutput& output) {
  return vc::PlanParallel({output, output}, vc::AutoParallel, FourCores).ThreadsPerTask;
}

}  // namespace

class OutputPlanTest : public QObject {
  Q_OBJECT
 private slots:
  void autoValues_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("profile");
    // codec, size, frame rate ("" keeps the source's), audio codec, sample
    // rate, channels, threads shared side by side on four cores.
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("threads");
    auto row = [](const char* source, const char* profile, const char* video, const char* size, const char* fps,
                  const char* audio, int rate, int channels, int threads) {
      QTest::addRow("%s, %s", source, profile) << source << profile << video << size << fps << audio << rate
                                               << channels << threads;
    };
    const char* hd = "1080p29.97 stereo 48k";
    const char* vga = "640x480 mono 22050";
    const char* phone = "phone 1280x720 turned";
    const char* hdr = "HDR 3840x2160";
    const char* dvd = "DVD 720x480 32:27";
    const char* flac = "FLAC 96k audio only";
    // The long-standing profiles fit the values to the profile's players.
    row(hd, "mp4", "libx264", "1920x1080", "30", "libmp3lame", 48000, 2, 2);
    row(vga, "mp4", "libx264", "640x480", "25", "libmp3lame", 22050, 1, 2);
    row(phone, "mp4", "libx264", "720x1280", "30", "libmp3lame", 48000, 2, 2);
    row(dvd, "mp4", "libx264", "854x480", "30", "libmp3lame", 48000, 2, 2);
    row(hdr, "mpg", "mpeg1video", "3840x2160", "24", "ac3", 48000, 6, 0);
    row(hd, "iphone-h.264", "libx264", "320x180", "30", "libmp3lame", 48000, 2, 2);
    row(phone, "iphone-h.264", "libx264", "136x240", "30", "libmp3lame", 48000, 2, 2);
    row(hd, "wav", "", "", "", "pcm_s16le", 48000, 2, 0);
    row(flac, "wav", "", "", "", "pcm_s24le", 96000, 2, 0);
    // Today's profiles keep the source's size, rate, sample rate and channels.
    row(hd, "mp4-h.265", "libx265", "1920x1080", "", "aac", 48000, 2, 2);
    row(phone, "mp4-h.265", "libx265", "720x1280", "", "aac", 48000, 2, 2);
    row(hdr, "mp4-h.265", "libx265", "3840x2160", "", "aac", 48000, 6, 2);
    row(hdr, "mkv-h.265", "libx265", "3840x2160", "", "aac", 48000, 6, 2);
    row(vga, "webm-av1", "libsvtav1", "640x480", "", "libopus", 48000, 1, 2);
    row(dvd, "webm-av1", "libsvtav1", "854x480", "", "libopus", 48000, 2, 2);
    row(dvd, "mkv-ffv1", "ffv1", "720x480", "", "flac", 48000, 2, 0);
    row(hd, "mkv-ffv1", "ffv1", "1920x1080", "", "flac", 48000, 2, 0);
    row(hd, "gif", "gif", "480x270", "10", "", 0, 0, 0);
    row(phone, "gif", "gif", "480x852", "10", "", 0, 0, 0);
    row(vga, "opus", "", "", "", "libopus", 48000, 1, 0);
    row(flac, "opus", "", "", "", "libopus", 48000, 2, 0);
  }

  void autoValues() {
    QFETCH(QString, source);
    QFETCH(QString, profile);
    const vc::TResolvedOutput output = vc::ResolveOutput(Record(qPrintable(source), profile));
    const QString got = QStringList{output.AudioOnly ? QString() : output.VCodec,
                                    output.AudioOnly ? QString() : output.SizeText,
                                    output.AudioOnly ? QString() : output.FpsText,
                                    output.ACodec,
                                    QString::number(output.SampleRate),
                                    QString::number(output.Channels),
                                    QString::number(SharedThreads(output))}
                            .join(" | ");
    QFETCH(QString, video);
    QFETCH(QString, size);
    QFETCH(QString, fps);
    QFETCH(QString, audio);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(int, threads);
    const QString want = QStringList{video, size, fps, audio, QString::number(sampleRate), QString::number(channels),
                                     QString::number(threads)}
                             .join(" | ");
    QCOMPARE(got, want);
  }

  // H.265 and AV1 at Auto encoder are planned as what they run: their
  // look-ahead holds more pictures than x264's, and they share the cores.
  void parallelPlanReadsTheResolvedEncoder() {
    const char* hd = "1080p29.97 stereo 48k";
    const vc::TResolvedOutput h264 = vc::ResolveOutput(Record(hd, "mp4"));
    const vc::TResolvedOutput avi = vc::ResolveOutput(Record(hd, "avi"));
    for (const char* profile : {"mp4-h.265", "mkv-h.265", "mp4-av1", "webm-av1"}) {
      const vc::TResolvedOutput modern = vc::ResolveOutput(Record(hd, profile));
      QVERIFY2(vc::EstimatedTaskMemory(modern) > vc::EstimatedTaskMemory(h264), profile);
      // Beside a single-threaded encoder's tasks, they still take only two jobs and share the cores.
      const vc::TParallelPlan plan = vc::PlanParallel({avi, modern, avi, avi}, vc::AutoParallel, FourCores);
      QVERIFY2(plan.Jobs == 2 && plan.ThreadsPerTask == 2, profile);
    }
    // SVT-AV1's look-ahead is the longest: a batch of them fits fewer at once.
    const vc::TResolvedOutput av1 = vc::ResolveOutput(Record(hd, "webm-av1"));
    const vc::TResolvedOutput hevc = vc::ResolveOutput(Record(hd, "mkv-h.265"));
    QVERIFY(vc::EstimatedTaskMemory(av1) > vc::EstimatedTaskMemory(hevc));
    const int64_t room = 2 * (vc::EstimatedTaskMemory(hevc) + vc::EstimatedTaskMemory(hevc));
    QCOMPARE(vc::PlanParallel({hevc, hevc, hevc}, vc::AutoParallel, {4, room}).Jobs, 2);
    QCOMPARE(vc::PlanParallel({av1, av1, av1}, vc::AutoParallel, {4, room}).Jobs, 1);
  }

  // The share the plan hands out reaches the arguments, and only there.
  void threadsPlannedAgain() {
    TCusOutputOptions record = Record("1080p29.97 stereo 48k", "mkv-h.265");
    vc::TResolvedOutput output = vc::ResolveOutput(record, {1, 0});
    const QString alone = vc::OutputArgumentText(record, output, "/nonexistent/");
    QVERIFY2(alone.contains("log-level=error ") && !alone.contains("frame-threads"), qPrintable(alone));
    vc::ShareThreads(output, {8, 2});
    QCOMPARE(output.EncoderThreads, 2);
    QVERIFY(vc::OutputArgumentText(record, output, "/nonexistent/").contains("frame-threads=2"));
  }

  // The resolved sound is the converted track's (the film's default is its
  // second, 5.1 at 384k), and what a one-track output leaves out of the
  // chosen tracks is told at Convert without stopping the task.
  void tracksInTheResolvedOutput_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("notice");
    QTest::newRow("mp4-h.265 default") << "mp4-h.265" << "default" << 6 << 192.0 << "";
    QTest::newRow("mp4 default") << "mp4" << "default" << 6 << 384.0 << "";
    QTest::newRow("mkv all") << "mkv" << "all" << 2 << 192.0 << "";
    QTest::newRow("avi all") << "avi" << "all" << 2 << 192.0
                             << "The profile AVI - AVI Movie keeps one sound track: track 1 is kept; left out: 2, 3.";
    QTest::newRow("mp3 chosen") << "mp3" << "list:eng" << 6 << 384.0
                                << "The profile MP3 - MPEG Layer-3 Audio keeps one sound track: track 2 is kept; left out: 3.";
    QTest::newRow("mp4-h.265 keep") << "mp4-h.265" << "keep" << 6 << 192.0
                                    << "The profile MP4 - H.265/HEVC Video cannot keep these subtitle tracks; left out: 3.";
  }
  void tracksInTheResolvedOutput() {
    QFETCH(QString, profile);
    QFETCH(QString, choice);
    QFETCH(int, channels);
    QFETCH(double, rate);
    QFETCH(QString, notice);
    TCusOutputOptions r = Record("1080p29.97 stereo 48k", profile);
    track_fixture::FillSource(r, "film");
    track_fixture::Choose(r, choice);
    const vc::TResolvedOutput output = vc::ResolveOutput(r);
    QCOMPARE(output.Channels, channels);
    QCOMPARE(output.ARate, rate);
    QCOMPARE(vc::TrackNoticeOf(r, output), notice);
    QCOMPARE(vc::SkipReasonOf(r, output), QString());
  }

  // A dry run only asks: nothing is created, names handed out are passed
  // over. A real run creates the name exclusively, so a second reservation
  // never gets the same one.
  void numberedNames() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    QFile existing(folder + "clip_new001.mp4");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(folder + "gone", folder + "clip_new002.mp4"));  // a dangling link holds its name
    const QString asked = vc::NumberedOutputName(folder, "/src/clip.mov", ".mp4", vc::TNameClaim::Ask);
    QCOMPARE(asked, folder + "clip_new003.mp4");
    QVERIFY(!QFileInfo::exists(asked));
    const QString next = vc::NumberedOutputName(folder, "/src/clip.mov", "mp4", vc::TNameClaim::Ask,
                                                [&asked](const QString& name) { return name == asked; });
    QCOMPARE(next, folder + "clip_new004.mp4");
    QVERIFY(!QFileInfo::exists(next));

    QString error;
    const QString first = vc::NumberedOutputName(dir.path(), "/src/clip.mov", "mp4", vc::TNameClaim::Reserve, {}, &error);
    QCOMPARE(first, folder + "clip_new003.mp4");
    QVERIFY(QFileInfo(first).isFile() && QFileInfo(first).size() == 0);
    QCOMPARE(vc::NumberedOutputName(folder, "/src/clip.mov", ".mp4", vc::TNameClaim::Reserve), folder + "clip_new004.mp4");
    // Asking after the reservations passes over them too: they exist.
    QCOMPARE(vc::NumberedOutputName(folder, "/src/clip.mov", ".mp4", vc::TNameClaim::Ask), folder + "clip_new005.mp4");
    // A folder that cannot take a file: no name, and why.
    QVERIFY(vc::NumberedOutputName(folder + "no/such", "/src/clip.mov", ".mp4", vc::TNameClaim::Reserve, {}, &error)
                .isEmpty());
    QVERIFY(error.contains("clip_new001.mp4"));
  }
};

QTEST_GUILESS_MAIN(OutputPlanTest)
#include "output_plan_test.moc"
