// Today's profiles convert generated sources the way the Convert button does
// (probe, task record, SubmitTask, run) and ffprobe reads back what each
// profile promises: container, codecs, size, frame rate, sample rate,
// channels, bit depth, and the subtitles, chapters and metadata the source
// carried where the container can hold them.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <utility>

#include "batch/output_policy.h"
#include "batch/source_probe.h"
#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/media_fixture.h"
#include "core/profile_names.h"
#include "core/quality_mode.h"
#include "core/watermark_offset.h"

namespace {

// What ffprobe says about an output, beyond the shared fixture's fields.
struct TReadBack {
  // Set only after ffprobe exits with code 0 within a minute; otherwise every other field keeps
  // its default, so callers check Ok before trusting zeros or empty strings.
  bool Ok = false;
  QString Format, VideoCodec, VideoTag, PixelFormat, FrameRate, AudioCodec;
  // Joined with slashes in ReadBack, e.g. bt2020/smpte2084/bt2020nc, so one comparison covers all
  // three tags; a missing tag leaves an empty part between slashes.
  QString ColorTags;  // primaries/transfer/matrix
  // The counts cover every stream of a type, while codec, size, rate and format fields hold the
  // last stream of that type, since ReadBack overwrites them each time.
  int Width = 0, Height = 0, SampleRate = 0, Channels = 0, AudioStreams = 0, VideoStreams = 0;
  QStringList SubtitleCodecs;
  int Chapters = 0;
  double Duration = 0;
  QString Title, CreationTime;
};

// Asks ffprobe for JSON limited to the format, stream and chapter fields the tests compare, then
// fills a TReadBack from the parsed tree.
TReadBack ReadBack(const QString& path) {
  TReadBack r;
  QProcess process;
  process.start("ffprobe", {"-v", "error", "-show_chapters", "-show_entries",
                            "format=format_name,duration:format_tags:stream=codec_type,codec_name,codec_tag_string,"
                            "width,height,pix_fmt,r_frame_rate,sample_rate,channels,color_primaries,color_transfer,"
                            "color_space:stream_tags",
                            "-of", "json", path});
  // A time-out, a failed start or a non-zero exit all return the record with Ok false, so an
  // unreadable output fails the caller's QVERIFY(r.Ok).
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return r;
  const QJsonObject root = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
  const QJsonObject format = root["format"].toObject();
  r.Format = format["format_name"].toString();
  r.Duration = format["duration"].toString().toDouble();
  // Ogg keeps the file's tags on its stream.
  const auto readTags = [&r](const QJsonObject& tags) {
    // Keys are compared without case, so TITLE and title both count; when both appear, the later
    // key wins.
    for (auto it = tags.begin(); it != tags.end(); ++it) {
      if (it.key().compare("title", Qt::CaseInsensitive) == 0) r.Title = it.value().toString();
      if (it.key().compare("creation_time", Qt::CaseInsensitive) == 0) r.CreationTime = it.value().toString();
    }
  };
  readTags(format["tags"].toObject());
  // Stream tags are read only for Ogg and only when the format tags held no title; each stream's
  // tags can overwrite the values the previous stream set.
  if (r.Title.isEmpty() && r.Format == "ogg")
    for (const QJsonValue& value : root["streams"].toArray()) readTags(value.toObject()["tags"].toObject());
  // -show_chapters adds a chapters array; its length is the count, and 0 when the output has none.
  r.Chapters = root["chapters"].toArray().size();
  for (const QJsonValue& value : root["streams"].toArray()) {
    const QJsonObject s = value.toObject();
    const QString type = s["codec_type"].toString();
    if (type == "video") {
      ++r.VideoStreams;
      r.VideoCodec = s["codec_name"].toString();
      r.VideoTag = s["codec_tag_string"].toString();
      r.PixelFormat = s["pix_fmt"].toString();
      r.Width = s["width"].toInt();
      r.Height = s["height"].toInt();
      r.FrameRate = s["r_frame_rate"].toString();
      // color_primaries, color_transfer and color_space are read from the last video stream, as
      // the stream's colour description.
      r.ColorTags = s["color_primaries"].toString() + "/" + s["color_transfer"].toString() + "/" +
                    s["color_space"].toString();
    } else if (type == "audio") {
      ++r.AudioStreams;
      r.AudioCodec = s["codec_name"].toString();
      // ffprobe gives sample_rate as a string but channels, width and height as numbers, hence the
      // different conversions.
      r.SampleRate = s["sample_rate"].toString().toInt();
      r.Channels = s["channels"].toInt();
    } else if (type == "subtitle") {
      // Subtitle codecs are appended in stream order, so everyProfileConverts compares lists whose
      // order matters.
      r.SubtitleCodecs << s["codec_name"].toString();
    }
  }
  r.Ok = true;
  return r;
}

// Runs the Debian command-line tool; empty when it succeeded.
QString Reference(const QStringList& arguments) {
  QProcess process;
  // Merging stderr into stdout lets readAll return the error text ffmpeg printed, and the
  // arguments are appended so a failing QCOMPARE shows which command broke.
  process.setProcessChannelMode(QProcess::MergedChannels);
  // -y overwrites files left by an earlier run, -nostdin keeps ffmpeg from waiting on the
  // terminal, and -v error keeps a success silent.
  process.start("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
  if (!process.waitForFinished(120000) || process.exitCode() != 0)
    return QString::fromLocal8Bit(process.readAll()) + " (ffmpeg " + arguments.join(' ') + ")";
  return QString();
}

bool WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  // True only if the file opened and every byte was written; a short write counts as a failure.
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

// All slots share one encoder, so Convert clears its task list before and after each run; every
// source and output lives under Dir and is removed with it.
class ModernProfileConversionTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  engine::TFFEncoder Encoder;

  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

  // The source as the window probes it, every setting Auto.
  vc::TCusOutputOptions Probed(const QString& file) {
    vc::TCusOutputOptions r;
    r.FileName = file;
    r.SettingsSaved = true;
    // The probe fills the record's source fields in place; the decoder is closed straight after,
    // so no file stays open when the conversion or the next probe starts.
    const vc::TSourceProbe probe = vc::ProbeSourceInto(*Encoder.Decoder(), r);
    Encoder.Decoder()->CloseFile();
    // A source that could not be opened yields a default record with an empty FileName rather than
    // a half-filled one.
    return probe.Opened ? r : vc::TCusOutputOptions();
  }

  // SubmitTask and a run to the end; the output file, empty on failure.
  QString Convert(vc::TCusOutputOptions record, const QString& folder) {
    // Output folders such as out/<profile> or settings/<profile> may not exist yet, so they are
    // made before the record points at them.
    QDir().mkpath(folder);
    record.OutputFolder = vc::WithTrailingSlash(folder);
    // Clearing first makes the task SubmitTask adds task 0, which GetOutputOptions(0, 0, ...) then
    // reads.
    Encoder.ClearTasks();
    const QString error = vc::SubmitTask(record, Encoder);
    if (!error.isEmpty()) {
      qWarning("%s", qPrintable(error));
      return QString();
    }
    engine::TOutputOptions output;
    // Read before the run so the output file name and the option string are at hand for both the
    // failure message and the verdict.
    Encoder.GetOutputOptions(0, 0, output);
    const fixture::TBatchOutcome outcome = fixture::RunBatch(Encoder);
    // Cleared again after the run, so the next Convert starts from an empty list even if this one
    // failed.
    Encoder.ClearTasks();
    // Success needs every task terminated, exactly one task, and that task finished and not
    // failed.
    if (!outcome.AllTerminated || outcome.Tasks.size() != 1 || !outcome.Tasks[0].Finished ||
        outcome.Tasks[0].Failed) {
      qWarning("task failed: %s (%s)", outcome.Tasks.empty() ? "no notice" : outcome.Tasks[0].ErrorMessage.c_str(),
               output.Options.c_str());
      return QString();
    }
    const QString file = QString::fromStdString(output.FileName);
    // Even a task that finished is judged again on its file; any verdict other than Done is logged
    // and turns into an empty path.
    const vc::TOutputVerdict verdict = vc::JudgeFinishedOutput(file, record);
    if (verdict.State != vc::TJobState::Done) qWarning("%s", qPrintable(verdict.Reason));
    return verdict.State == vc::TJobState::Done ? file : QString();
  }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(Encoder.LoadLibraries(""), Encoder.LastErrorText().c_str());
    Encoder.SetProgressInterval(100);
    // A phone-like clip: NTSC rate, 44.1 kHz stereo, a title, a creation
    // time and a place, two chapters and two subtitle streams (SubRip, ASS).
    QVERIFY(WriteText(Path("words.srt"), "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                                         "2\n00:00:01,200 --> 00:00:02,000\nWorld\n\n"));
    // FFMETADATA with a millisecond time base: chapter One runs from 0 to 1 s and Two from 1 to
    // 2.5 s, the clip's full length.
    QVERIFY(WriteText(Path("chapters.txt"), ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                                            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2500\ntitle=Two\n"));
    // Inputs 2 and 3 are the same SubRip file, written once as srt and once as ass, so the source
    // carries two subtitle streams with different codecs; -map_chapters 4 takes the chapters from
    // the metadata file.
    QCOMPARE(Reference({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30000/1001:duration=2.5", "-f", "lavfi",
                        "-i", "sine=frequency=440:sample_rate=44100:duration=2.5,aformat=channel_layouts=stereo",
                        "-i", Path("words.srt"), "-i", Path("words.srt"), "-i", Path("chapters.txt"), "-map", "0",
                        "-map", "1", "-map", "2", "-map", "3", "-map_chapters", "4", "-c:v", "libx264", "-preset",
                        "ultrafast", "-c:a", "aac", "-c:s:0", "srt", "-c:s:1", "ass", "-metadata", "title=Trip",
                        "-metadata", "creation_time=2024-05-01T10:00:00Z", "-metadata",
                        "location=+48.8577+002.2950/", Path("phone.mkv")}),
             QString());
    // 10-bit 4:2:0 without sound.
    QCOMPARE(Reference({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "ffv1",
                        "-pix_fmt", "yuv420p10le", Path("deep.mkv")}),
             QString());
    // HDR as phones record it: 10-bit H.265 in BT.2020, PQ and HLG.
    for (const auto& [name, transfer] : {std::pair{"pq.mkv", "smpte2084"}, std::pair{"hlg.mkv", "arib-std-b67"}})
      QCOMPARE(Reference({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-pix_fmt",
                          "yuv420p10le", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                          "-color_primaries", "bt2020", "-color_trc", transfer, "-colorspace", "bt2020nc",
                          Path(name)}),
               QString());
    // A 40 by 20 red picture used as the watermark in settingsAndDepth.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(Path("logo.png")));
  }

  void everyProfileConverts_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<QStringList>("subtitles");
    // Most rows expect the source's 640x360 size and NTSC rate to pass unchanged; gif expects
    // 480x270 at 10/1, and sound-only rows leave size and rate empty.
    const QSize source(640, 360);
    const QString ntsc = "30000/1001";
    const QStringList none;
    // MP4 rows expect both subtitle streams as mov_text, WebM rows as webvtt, and Matroska rows
    // keep subrip and ass as the source has them.
    QTest::newRow("mp4-h.265") << "mp4-h.265" << "mp4" << "hevc" << "hvc1" << source << ntsc << "aac" << 44100
                               << QStringList{"mov_text", "mov_text"};
    QTest::newRow("mkv-h.265") << "mkv-h.265" << "matroska" << "hevc" << "" << source << ntsc << "aac" << 44100
                               << QStringList{"subrip", "ass"};
    QTest::newRow("mp4-av1") << "mp4-av1" << "mp4" << "av1" << "av01" << source << ntsc << "aac" << 44100
                             << QStringList{"mov_text", "mov_text"};
    QTest::newRow("webm-av1") << "webm-av1" << "webm" << "av1" << "" << source << ntsc << "opus" << 48000
                              << QStringList{"webvtt", "webvtt"};
    QTest::newRow("webm-vp9") << "webm-vp9" << "webm" << "vp9" << "" << source << ntsc << "opus" << 48000
                              << QStringList{"webvtt", "webvtt"};
    QTest::newRow("mkv-ffv1") << "mkv-ffv1" << "matroska" << "ffv1" << "" << source << ntsc << "flac" << 44100
                              << QStringList{"subrip", "ass"};
    // An empty audio codec and sample rate 0 make the test expect no audio stream at all.
    QTest::newRow("gif") << "gif" << "gif" << "gif" << "" << QSize(480, 270) << "10/1" << "" << 0 << none;
    // An empty video codec makes the test expect no video stream; the size and rate columns are
    // then never compared.
    QTest::newRow("m4a") << "m4a" << "mp4" << "" << "" << QSize() << "" << "aac" << 44100 << none;
    QTest::newRow("opus") << "opus" << "ogg" << "" << "" << QSize() << "" << "opus" << 48000 << none;
    QTest::newRow("flac") << "flac" << "flac" << "" << "" << QSize() << "" << "flac" << 44100 << none;
  }
  void everyProfileConverts() {
    QFETCH(QString, profile);
    QFETCH(QString, format);
    QFETCH(QString, video);
    QFETCH(QString, tag);
    QFETCH(QSize, size);
    QFETCH(QString, rate);
    QFETCH(QString, audio);
    QFETCH(int, sampleRate);
    QFETCH(QStringList, subtitles);
    // Each row probes phone.mkv again, so changes one row makes to its record cannot reach the
    // next row.
    vc::TCusOutputOptions record = Probed(Path("phone.mkv"));
    // The probe must report both subtitle streams, in source order, before the profile decides
    // what becomes of them.
    QCOMPARE(record.SrcSubtitleCodecs, (QStringList{"subrip", "ass"}));
    record.FormatIndex = vc::FindProfile(profile);
    QVERIFY(record.FormatIndex >= vc::SpecProfileCount);
    // One folder per profile keeps the rows' outputs apart.
    const QString file = Convert(record, Path("out/" + profile));
    QVERIFY(!file.isEmpty());
    // The output name is the source's base name with _new001 and the extension that ProfileField
    // gives in field 0 for the chosen profile.
    QVERIFY(file.endsWith("/phone_new001." + vc::ProfileField(record.FormatIndex, 0)));
    const TReadBack r = ReadBack(file);
    QVERIFY(r.Ok);
    // ffprobe may name several formats joined by commas, such as matroska,webm, so the expected
    // name only has to be among them.
    QVERIFY2(r.Format.split(',').contains(format), qPrintable(r.Format));
    QCOMPARE(r.VideoStreams, video.isEmpty() ? 0 : 1);
    if (!video.isEmpty()) {
      QCOMPARE(r.VideoCodec, video);
      if (!tag.isEmpty()) QCOMPARE(r.VideoTag, tag);
      QCOMPARE(QSize(r.Width, r.Height), size);
      QCOMPARE(r.FrameRate, rate);
      // GIF is left out of the yuv420p check; settingsAndDepth expects bgra for it.
      if (video != "gif") QCOMPARE(r.PixelFormat, QString("yuv420p"));
    }
    QCOMPARE(r.AudioStreams, audio.isEmpty() ? 0 : 1);
    if (!audio.isEmpty()) {
      QCOMPARE(r.AudioCodec, audio);
      QCOMPARE(r.SampleRate, sampleRate);
      QCOMPARE(r.Channels, 2);
    }
    // Rows without subtitles expect an empty list, so a profile that adds a stream the source
    // lacked fails too.
    QCOMPARE(r.SubtitleCodecs, subtitles);
    // The source lasts 2.5 s; anything from 2 to 3 s passes, allowing for container rounding.
    QVERIFY2(r.Duration > 2.0 && r.Duration < 3.0, qPrintable(QString::number(r.Duration)));
    if (format != "gif") {
      // Chapters and the source's tags go along (a GIF has room for neither).
      QCOMPARE(r.Title, QString("Trip"));
      // Ogg is not checked for the creation time, and neither Ogg nor FLAC for chapters; the title
      // is checked for every format except GIF.
      if (format != "ogg") QVERIFY2(r.CreationTime.startsWith("2024-05-01T10:00:00"), qPrintable(r.CreationTime));
      if (format != "ogg" && format != "flac") QCOMPARE(r.Chapters, 2);
    }
  }

  // A one-picture source gives a one-picture GIF: the rate filter keeps a
  // last picture shorter than its own picture time (0.04 s at 25 fps of
  // 0.1 s), where it used to leave nothing and GIF failed on no picture.
  void onePictureGif() {
    // -frames:v 1 with no duration gives a source of exactly one picture.
    QCOMPARE(Reference({"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-frames:v", "1", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", Path("one.mp4")}),
             QString());
    vc::TCusOutputOptions record = Probed(Path("one.mp4"));
    record.FormatIndex = vc::FindProfile("gif");
    const QString file = Convert(record, Path("one"));
    QVERIFY(!file.isEmpty());
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames,width,height",
                              "-of", "csv=p=0", file});
    QVERIFY(process.waitForFinished(60000) && process.exitCode() == 0);
    QCOMPARE(QString::fromLatin1(process.readAllStandardOutput()).trimmed(), QString("320,240,1"));
  }

  // A clip, a quarter turn and a chosen quality on a source without sound:
  // 10 bits stay 10 bits where the encoder and the container carry them.
  // With a watermark laid over (the overlay works on 8 bits) it converts too.
  void settingsAndDepth_data() {
    // Only the expected pixel format varies: GIF expects bgra, and every other profile expects
    // 10-bit yuv420p10le.
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("pixelFormat");
    QTest::newRow("mp4-h.265") << "mp4-h.265" << "yuv420p10le";
    QTest::newRow("mkv-h.265") << "mkv-h.265" << "yuv420p10le";
    QTest::newRow("mp4-av1") << "mp4-av1" << "yuv420p10le";
    QTest::newRow("webm-av1") << "webm-av1" << "yuv420p10le";
    QTest::newRow("webm-vp9") << "webm-vp9" << "yuv420p10le";
    QTest::newRow("mkv-ffv1") << "mkv-ffv1" << "yuv420p10le";
    QTest::newRow("gif") << "gif" << "bgra";
  }
  void settingsAndDepth() {
    QFETCH(QString, profile);
    QFETCH(QString, pixelFormat);
    vc::TCusOutputOptions record = Probed(Path("deep.mkv"));
    // The probe gives -1 channels for a source without sound; the read-back below expects no audio
    // stream either.
    QCOMPARE(record.SrcChannels, -1);
    record.FormatIndex = vc::FindProfile(profile);
    record.CutEnabled = record.CutChecked = true;
    // The clip keeps one million units out of the two-second source, which the duration check
    // reads as about one second, so the clip times are microseconds.
    record.ClipStart = record.ClipOutputStart = record.ClipSeek = 500'000;
    record.ClipEnd = 1'500'000;
    record.Rotate = "90";
    record.QualityIndex = vc::qcHigh;
    // The same record converts twice, first plain and then with the watermark, into the same
    // folder.
    for (const bool watermark : {false, true}) {
      record.WatermarkActive = watermark;
      record.WatermarkFile = Path("logo.png");
      record.WatermarkX = record.WatermarkY = 10;
      const QString file = Convert(record, Path("settings/" + profile));
      QVERIFY(!file.isEmpty());
      const TReadBack r = ReadBack(file);
      QVERIFY(r.Ok);
      QCOMPARE(r.VideoStreams, 1);
      QCOMPARE(r.AudioStreams, 0);
      // With the watermark on, only the stream counts and the duration are checked.
      if (!watermark) QCOMPARE(r.PixelFormat, pixelFormat);
      // The 1 s clip passes anywhere from 0.8 to 1.3 s, allowing for rounding at the cut points.
      QVERIFY2(r.Duration > 0.8 && r.Duration < 1.3, qPrintable(QString::number(r.Duration)));
    }
  }

  // An HDR source into each profile that carries 10 bits keeps its pictures
  // and its colour tags; without the tags players show it washed out.
  void hdrKeepsItsTags_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tags");
    const QString pq = "bt2020/smpte2084/bt2020nc", hlg = "bt2020/arib-std-b67/bt2020nc";
    // Two rows per profile, one PQ and one HLG, named by profile and transfer.
    for (const char* profile : {"mp4-h.265", "mkv-h.265", "mp4-av1", "webm-av1", "webm-vp9", "mkv-ffv1"}) {
      QTest::newRow(qPrintable(QString(profile) + " pq")) << profile << "pq.mkv" << pq;
      QTest::newRow(qPrintable(QString(profile) + " hlg")) << profile << "hlg.mkv" << hlg;
    }
  }
  void hdrKeepsItsTags() {
    QFETCH(QString, profile);
    QFETCH(QString, source);
    QFETCH(QString, tags);
    vc::TCusOutputOptions record = Probed(Path(source));
    record.FormatIndex = vc::FindProfile(profile);
    const QString file = Convert(record, Path("hdr/" + profile));
    QVERIFY(!file.isEmpty());
    const TReadBack r = ReadBack(file);
    QVERIFY(r.Ok);
    // Besides the tags, the output must stay 10-bit.
    QCOMPARE(r.PixelFormat, QString("yuv420p10le"));
    // All three colour tags must match the source exactly, as joined by ReadBack.
    QCOMPARE(r.ColorTags, tags);
  }
};

// Builds a main that runs the slots with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(ModernProfileConversionTest)
#include "modern_profile_conversion_test.moc"
