// video-convert as scripts run it: its dry run prints the very texts the
// window's builder gives, every profile converts, bad command lines and
// missing files are refused clearly, Ctrl-C leaves a playable output.
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/argument_builder.h"
#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/profile_names.h"
#include "batch/job_error_log.h"
#include "batch/source_probe.h"
#include "engine/log_drain.h"
#include "engine/logger.h"
#include "core/media_fixture.h"

namespace {

struct TRun {
  int Code = -1;
  QString Out, Err;
};

QString ConvertProgram() { return fixture::BinDir() + "/app/video-convert"; }

// Reads the started run's standard error until a line matches (at most two
// minutes), waits settleMs, sends SIGINT and waits for the end; all it wrote.
QString InterruptAfter(QProcess& process, const QRegularExpression& line, int settleMs) {
  QString err;
  if (!process.waitForStarted()) return "video-convert did not start";
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 120000 && process.state() == QProcess::Running && !err.contains(line)) {
    process.waitForReadyRead(200);
    err += QString::fromLocal8Bit(process.readAllStandardError());
  }
  QTest::qWait(settleMs);
  ::kill(pid_t(process.processId()), SIGINT);
  if (!process.waitForFinished(60000)) err += "\nstill running a minute after Ctrl-C";
  return err + QString::fromLocal8Bit(process.readAllStandardError());
}

TRun Convert(const QStringList& arguments, const QString& folder = QString(), int timeoutMs = 300000) {
  QProcess process;
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(ConvertProgram(), arguments);
  TRun run;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    run.Err = "video-convert did not finish";
    return run;
  }
  run.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = QString::fromLocal8Bit(process.readAllStandardOutput());
  run.Err = QString::fromLocal8Bit(process.readAllStandardError());
  return run;
}

// The texts of one dry-run task: "input options", "output file", ...
QMap<QString, QString> DryRunTask(const QString& out, int task = 1) {
  QMap<QString, QString> fields;
  const QStringList lines = out.split('\n');
  const int at = lines.indexOf(QStringLiteral("task %1").arg(task));
  for (int i = at + 1; at >= 0 && i < lines.size() && lines[i].startsWith("  "); ++i) {
    const int colon = lines[i].indexOf(':');
    const QString name = lines[i].mid(2, colon - 2);
    QString value = lines[i].mid(colon + 1);
    // The option texts are printed as they are (each option after one
    // space); the file names are aligned.
    if (!name.endsWith("options")) value = value.trimmed();
    fields[name] = value;
  }
  return fields;
}

}  // namespace

class VideoConvertTest : public QObject {
  Q_OBJECT
  QTemporaryDir Dir;
  QString Path(const QString& name) const { return Dir.path() + "/" + name; }

 private slots:
  void initTestCase() {
    QVERIFY(Dir.isValid());
    QVERIFY2(QFile::exists(ConvertProgram()), qPrintable(ConvertProgram()));
    QCOMPARE(fixture::MakeSource(Path("clip.mp4"), 2), QString());
  }

  // The worked examples' source: 1280x720 at 25 fps, 48 kHz stereo at
  // 192 kbit/s, long enough for the late clip, a key frame every 2 s.
  void workedExamples_data() {
    const QString graph = "color=c=gray:size=1280x720:rate=25:duration=190[out0];"
                          "sine=duration=190:sample_rate=48000,aformat=channel_layouts=stereo[out1]";
    QCOMPARE(fixture::VideoEncode({"-v", "error", "-f", "lavfi", "-i", graph, "-c:v", "mpeg4", "-g", "50", "-q:v",
                                   "20", "-c:a", "mp2", "-b:a", "192k", Path("trip.mkv")}),
             QString());
    const QString talk = "color=c=blue:size=320x240:rate=25:duration=3[out0];"
                         "sine=duration=3:sample_rate=44100,aformat=channel_layouts=stereo[out1]";
    QCOMPARE(fixture::VideoEncode({"-v", "error", "-f", "lavfi", "-i", talk, "-c:v", "mpeg4", "-c:a", "mp2",
                                   "-b:a", "192k", Path("talk.mkv")}),
             QString());
    QImage logo(200, 100, QImage::Format_ARGB32);
    logo.fill(QColor(255, 255, 0, 160));
    QVERIFY(logo.save(Path("logo.png"), "PNG"));

    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");  // a regular expression where the scratch folder shows
    QTest::addColumn<QString>("file");
    QTest::newRow("video with watermark and clip")
        << "trip.mkv"
        << QStringList{"--profile", "avi", "--encoder", "XviD", "--size", "320x240", "--resize", "fit",
                       "--watermark", Path("logo.png"), "--position", "right-bottom", "--margin", "10,10",
                       "--clip", "30-90"}
        << ""
        << QRegularExpression::escape(" -b:a 192k -b:v 332k -aspect 320:240 -ss 30 -t 60 -ar 48000 -r 25 "
                                      "-c:a libmp3lame -af \"aresample=48000:async=1:first_pts=0,atrim=start_sample=1105,asetpts=PTS-STARTPTS\" -c:v libxvid "
                                      "-vf \"movie=") +
               "\\S+/1\\.png" +
               QRegularExpression::escape(":f=png_pipe [watermark]; [in] [watermark] overlay=1070:610, "
                                          "pad=1280:960:0:120:black,scale=320:240 [out]\" -sn")
        << "trip_new001.avi";
    QTest::newRow("audio") << "talk.mkv"
                           << QStringList{"--profile", "MP3 - MPEG Layer-3 Audio", "--audio-bitrate", "192",
                                          "--channels", "mono"}
                           << " -vn"
                           << QRegularExpression::escape(" -b:a 192k -vn -ac 1 -ar 44100 -c:a libmp3lame -sn")
                           << "talk_new001.mp3";
    QTest::newRow("3gp") << "trip.mkv" << QStringList{"--profile", "3gp"} << ""
                         << QRegularExpression::escape(" -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 "
                                                       "-c:a aac -astrict experimental -c:v h263 "
                                                       "-vf \"pad=1280:1048:0:164:black,scale=176:144\" -sn")
                         << "trip_new001.3gp";
    // The file's time line starts with the sound: the picture, and so the key
    // frame before the clip, sits 10 ms later (ffprobe shows 124.010000),
    // and the part read from it to the clip's end is 10 ms shorter.
    QTest::newRow("late clip start")
        << "trip.mkv" << QStringList{"--profile", "avi", "--clip", "00:02:05.5-3:05.5"} << " -ss 124.01"
        << QRegularExpression::escape(" -b:a 192k -b:v 3000k -aspect 1280:720 -t 61.49 -ar 48000") + "(?!.*-ss ).*"
        << "trip_new001.avi";
  }
  void workedExamples() {
    QFETCH(QString, source);
    QFETCH(QStringList, settings);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, file);
    const QString out = Path("examples");
    const TRun run = Convert(settings + QStringList{"--dry-run", "--output-folder", out, Path(source)});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    const QMap<QString, QString> task = DryRunTask(run.Out);
    QCOMPARE(task.value("input file"), Path(source));
    QCOMPARE(task.value("input options"), input);
    QVERIFY2(QRegularExpression("^" + output + "$").match(task.value("output options")).hasMatch(),
             qPrintable(task.value("output options")));
    QCOMPARE(task.value("output file"), out + "/" + file);
    QVERIFY2(!QDir(out).exists(), "a dry run made the output folder");
  }

  // One builder, two front ends: the record the window would hold for the
  // source (its probed properties plus the settings) gives the printed texts.
  void dryRunEqualsBuilder() {
    vc::TCusOutputOptions record;
    record.FileName = Path("clip.mp4");
    engine::TFFDecoder decoder;
    engine::TFFEncoder loader;
    QVERIFY(loader.LoadLibraries(""));
    QVERIFY(vc::ProbeSourceInto(decoder, record).Opened);
    decoder.CloseFile();
    record.SettingsSaved = true;
    record.OutputFolder = Path("same") + "/";
    record.FormatIndex = vc::FindProfile("ipod-h.264");
    record.FrameSize = "640x480";
    record.ResizeMode = vc::rmCut;
    record.FrameRate = "15";
    record.AudioEncoder = "AAC";
    record.AudioBitRate = "96";
    record.SampleRate = "22050";
    record.ChannelIndex = 2;
    record.Flip = vc::fmHorizontal;
    const TRun run = Convert({"--dry-run", "--profile", "ipod-h.264", "--size", "640x480", "--resize", "cut",
                              "--fps", "15", "--audio-encoder", "aac", "--audio-bitrate", "96", "--sample-rate",
                              "22050", "--channels", "stereo", "--flip", "horizontal", "--output-folder",
                              Path("same"), Path("clip.mp4"), Path("clip.mp4")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    vc::TBuildEnvironment environment;
    QCOMPARE(DryRunTask(run.Out).value("input options"), QString::fromStdString(vc::BuildInputOptions(record).Options));
    QCOMPARE(DryRunTask(run.Out).value("output options"),
             QString::fromStdString(vc::BuildOutputOptions(record, environment).Options));
    // The second task of the same source gets the next number, as in a batch.
    QCOMPARE(DryRunTask(run.Out, 1).value("output file"), Path("same/clip_new001.mp4"));
    QCOMPARE(DryRunTask(run.Out, 2).value("output file"), Path("same/clip_new002.mp4"));
  }

  void everyProfileConverts_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("extension");
    const char* rows[][4] = {
        {"3gp", "h263", "aac", "3gp"},          {"avi", "mpeg4", "mp3", "avi"},
        {"flv", "h264", "mp3", "flv"},          {"mkv", "h264", "mp3", "mkv"},
        {"mov", "h264", "mp3", "mov"},          {"mp4", "h264", "mp3", "mp4"},
        {"iphone-h.264", "h264", "mp3", "mp4"}, {"iphone-mpeg4", "mpeg4", "mp3", "mp4"},
        {"ipod-h.264", "h264", "mp3", "mp4"},   {"ipod-mpeg4", "mpeg4", "mp3", "mp4"},
        {"psp-h.264", "h264", "mp3", "mp4"},    {"psp-mpeg4", "mpeg4", "mp3", "mp4"},
        {"mpg", "mpeg1video", "ac3", "mpg"},    {"wmv", "wmv2", "wmav2", "wmv"},
        {"aac", "", "aac", "aac"},              {"ac3", "", "ac3", "ac3"},
        {"mp3", "", "mp3", "mp3"},              {"wav", "", "pcm_s16le", "wav"},
        {"wma", "", "wmav2", "wma"}};
    for (const auto& row : rows) QTest::newRow(row[0]) << row[0] << row[1] << row[2] << row[3];
  }
  void everyProfileConverts() {
    QFETCH(QString, profile);
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(QString, extension);
    const QString folder = Path("profiles/" + profile);
    const TRun run = Convert({"--profile", profile, "--output-folder", folder, Path("clip.mp4")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    const QString file = folder + "/clip_new001." + extension;
    QVERIFY2(run.Err.contains("done: " + file), qPrintable(run.Err));
    const fixture::TProbe probe = fixture::Probe(file);
    QVERIFY2(probe.Ok, qPrintable(file));
    QCOMPARE(probe.VideoStreams, video.isEmpty() ? 0 : 1);
    if (!video.isEmpty()) QCOMPARE(probe.VideoCodec, video);
    QCOMPARE(probe.AudioCodec, audio);
    QVERIFY2(probe.Duration > 1.5 && probe.Duration < 2.6, qPrintable(QString::number(probe.Duration)));
  }

  void listsProfilesAndHelp() {
    const TRun list = Convert({"--list-profiles"});
    QCOMPARE(list.Code, 0);
    const QStringList lines = list.Out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), vc::FormatProfileCount);
    for (int row = 0; row < vc::FormatProfileCount; ++row) {
      QVERIFY(lines[row].startsWith(vc::ProfileShortName(row) + " "));
      QVERIFY(lines[row].endsWith(vc::ProfileField(row, 2)));
    }
    for (const char* flag : {"--help", "-h"}) {
      const TRun help = Convert({flag});
      QCOMPARE(help.Code, 0);
      QVERIFY(help.Out.startsWith("usage: video-convert"));
      QVERIFY(help.Out.contains("--dry-run") && help.Out.contains("Exit status"));
    }
  }

  void badCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--speed", "9", "a.mp4"} << "unknown option --speed";
    QTest::newRow("no value") << QStringList{"a.mp4", "--profile"} << "option --profile needs a value";
    QTest::newRow("unknown profile") << QStringList{"--profile", "divx", "a.mp4"} << "unknown profile \"divx\"";
    QTest::newRow("encoder not offered")
        << QStringList{"--profile", "wmv", "--encoder", "h264", "a.mp4"}
        << "--encoder \"h264\" is not offered for profile wmv; choose one of: Windows Media Video 7, Windows Media Video 8";
    QTest::newRow("size not in list") << QStringList{"--size", "100x100", "a.mp4"} << "--size \"100x100\" is not offered";
    QTest::newRow("video option for audio") << QStringList{"--profile", "mp3", "--fps", "25", "a.mp4"}
                                            << "--fps is not offered for the audio profile mp3";
    QTest::newRow("rotate on a device") << QStringList{"--profile", "psp-mpeg4", "--rotate", "90", "a.mp4"}
                                        << "--rotate is not offered for profile psp-mpeg4";
    QTest::newRow("bad clip") << QStringList{"--clip", "90-30", "a.mp4"} << "--clip takes START-END";
    QTest::newRow("clip words") << QStringList{"--clip", "start-end", "a.mp4"} << "--clip takes START-END";
    QTest::newRow("margin") << QStringList{"--watermark", "w.png", "--margin", "10", "a.mp4"} << "--margin takes X,Y";
    QTest::newRow("scale") << QStringList{"--watermark", "w.png", "--scale", "50", "a.mp4"} << "--scale takes";
    QTest::newRow("position without picture") << QStringList{"--position", "left-top", "a.mp4"}
                                              << "--position needs --watermark FILE";
    QTest::newRow("twice") << QStringList{"--fps", "25", "--fps", "30", "a.mp4"} << "option --fps is given twice";
    QTest::newRow("no file") << QStringList{"--profile", "mp4"} << "no input file given";
    QTest::newRow("-o for two files") << QStringList{"-o", "x.mp4", "a.mp4", "b.mp4"}
                                      << "-o names the output of one source";
    QTest::newRow("-o and --name") << QStringList{"-o", "x.mp4", "--name", "{name}.{ext}", "a.mp4"}
                                   << "-o and --name exclude each other";
    QTest::newRow("-o and a folder") << QStringList{"--output=x.mp4", "--output-folder", "out", "a.mp4"}
                                     << "-o takes the whole output name";
    QTest::newRow("overwrite and no-clobber") << QStringList{"--overwrite", "--no-clobber", "-o", "x.mp4", "a.mp4"}
                                              << "--overwrite and --no-clobber exclude each other";
    QTest::newRow("unknown template field") << QStringList{"--name", "{title}.{ext}", "a.mp4"}
                                            << "--name {title}.{ext}: unknown field {title}";
    QTest::newRow("open brace") << QStringList{"--name", "{name.{ext}", "a.mp4"} << "--name {name.{ext}: unknown field";
    QTest::newRow("lone brace") << QStringList{"--name", "name}.mp4", "a.mp4"} << "--name name}.mp4: a lone";
    QTest::newRow("json dry run") << QStringList{"--json", "-n", "a.mp4"} << "--json reports conversions";
    QTest::newRow("bit rate beside a quality step")
        << QStringList{"--profile", "mp4-h.265", "--video-bitrate", "10000", "--quality", "high", "a.mp4"}
        << "--video-bitrate means coding at that bit rate; --quality high codes at constant quality instead";
  }
  void badCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const TRun run = Convert(arguments, Dir.path());
    QCOMPARE(run.Code, 2);
    QVERIFY2(run.Err.startsWith("video-convert: " + message), qPrintable(run.Err));
    QVERIFY(run.Err.contains("usage: video-convert"));
  }

  // A missing or unreadable file fails alone: the others still convert, the
  // exit status says something failed.
  void missingFilesFailAlone() {
    const QString folder = Path("missing");
    QFile junk(Path("junk.mp4"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a video at all");
    junk.close();
    // A FIFO is never opened (that would wait for a writer): refused by what it is.
    QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe.mp4")).constData(), 0600), 0);
    // Cut off before its index (written last): media, but damaged.
    QFile clip(Path("clip.mp4"));
    QFile cut(Path("cut_index.mp4"));
    QVERIFY(clip.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    cut.write(clip.read(clip.size() * 7 / 10));
    cut.close();
    const TRun run = Convert({"--profile", "mp3", "--output-folder", folder, Path("nothere.mp4"), Path("junk.mp4"),
                              Path("pipe.mp4"), Path("cut_index.mp4"), Path("clip.mp4")});
    QCOMPARE(run.Code, 1);
    QVERIFY2(run.Err.contains("video-convert: " + Path("pipe.mp4") + ": not a regular file"), qPrintable(run.Err));
    QVERIFY2(run.Err.contains("video-convert: " + Path("cut_index.mp4") + ": " + vc::Messages().MS_SourceUnreadable),
             qPrintable(run.Err));
    QVERIFY2(run.Err.contains("video-convert: " + Path("nothere.mp4") + ": no such file"), qPrintable(run.Err));
    QVERIFY2(run.Err.contains("video-convert: " + Path("junk.mp4") + ": not a media file"), qPrintable(run.Err));
    QVERIFY(fixture::Probe(folder + "/clip_new001.mp3").Ok);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"clip_new001.mp3"});
    const TRun watermark = Convert({"--watermark", Path("nothere.png"), "--output-folder", folder, Path("clip.mp4")});
    QCOMPARE(watermark.Code, 1);
    QVERIFY2(watermark.Err.contains("cannot read the watermark picture"), qPrintable(watermark.Err));
  }

  // -o, --name and the rules for existing files. "@F" stands for the row's
  // folder, "@S" for the source; "old" files hold text that must survive.
  void outputNames_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("existing");  // made before the run, holding "old"
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("converted");  // files that must be our mp3 afterwards
    QTest::addColumn<QStringList>("untouched");  // files that must still hold "old"
    QTest::addColumn<QString>("message");        // on standard error
    QTest::newRow("-o") << QStringList{"-o", "@F/out.mp3", "@S"} << QStringList{} << 0 << QStringList{"out.mp3"}
                        << QStringList{} << "";
    QTest::newRow("-o relative") << QStringList{"--output", "out.mp3", "@S"} << QStringList{} << 0
                                 << QStringList{"out.mp3"} << QStringList{} << "";
    QTest::newRow("-o into a new folder") << QStringList{"-o", "@F/new/deeper/out.mp3", "@S"} << QStringList{} << 0
                                          << QStringList{"new/deeper/out.mp3"} << QStringList{} << "";
    QTest::newRow("template into a new folder")
        << QStringList{"--name", "{profile}/{name}.{ext}", "--output-folder", "@F", "@S"} << QStringList{} << 0
        << QStringList{"mp3/clip.mp3"} << QStringList{} << "";
    QTest::newRow("-o exists") << QStringList{"-o", "@F/out.mp3", "@S"} << QStringList{"out.mp3"} << 1
                               << QStringList{} << QStringList{"out.mp3"}
                               << "out.mp3 exists; not overwritten (--overwrite replaces it";
    QTest::newRow("-o exists, --overwrite") << QStringList{"--overwrite", "-o", "@F/out.mp3", "@S"}
                                            << QStringList{"out.mp3"} << 0 << QStringList{"out.mp3"} << QStringList{}
                                            << "";
    QTest::newRow("-o exists, --no-clobber") << QStringList{"--no-clobber", "-o", "@F/out.mp3", "@S"}
                                             << QStringList{"out.mp3"} << 0 << QStringList{} << QStringList{"out.mp3"}
                                             << "out.mp3 exists; skipped (--no-clobber)";
    QTest::newRow("template") << QStringList{"--name", "{name}_{profile}.{ext}", "--output-folder", "@F", "@S"}
                              << QStringList{} << 0 << QStringList{"clip_mp3.mp3"} << QStringList{} << "";
    QTest::newRow("template index, braces")
        << QStringList{"--name", "{{{index}}}-{name}.{ext}", "--output-folder", "@F", "@S", "@F/copy.mp4"}
        << QStringList{} << 0 << QStringList{"{1}-clip.mp3", "{2}-copy.mp3"} << QStringList{} << "";
    QTest::newRow("template, one name for two")
        << QStringList{"--overwrite", "--name", "same.{ext}", "--output-folder", "@F", "@S", "@F/copy.mp4"}
        << QStringList{} << 1 << QStringList{"same.mp3"} << QStringList{} << "another source of this run is written to";
    QTest::newRow("template, no-clobber skips one of two")
        << QStringList{"--no-clobber", "--name", "{name}.{ext}", "--output-folder", "@F", "@S", "@F/copy.mp4"}
        << QStringList{"clip.mp3"} << 0 << QStringList{"copy.mp3"} << QStringList{"clip.mp3"} << "skipped (--no-clobber)";
    QTest::newRow("-o is the source") << QStringList{"--overwrite", "-o", "@F/copy.mp4", "@F/copy.mp4"}
                                      << QStringList{} << 1 << QStringList{} << QStringList{}
                                      << "is the source itself; it is never overwritten";
    QTest::newRow("numbered names never overwrite") << QStringList{"--overwrite", "--output-folder", "@F", "@S"}
                                                    << QStringList{"clip_new001.mp3"} << 0
                                                    << QStringList{"clip_new002.mp3"}
                                                    << QStringList{"clip_new001.mp3"} << "";
  }
  void outputNames() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, existing);
    QFETCH(int, code);
    QFETCH(QStringList, converted);
    QFETCH(QStringList, untouched);
    QFETCH(QString, message);
    const QString folder = Path("names/" + QString(QTest::currentDataTag()).replace(QRegularExpression("\\W+"), "_"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(Path("clip.mp4"), folder + "/copy.mp4"));
    for (const QString& name : existing) {
      QFile file(folder + "/" + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("old");
    }
    for (QString& argument : arguments) argument.replace("@F", folder).replace("@S", Path("clip.mp4"));
    const TRun run = Convert(QStringList{"--profile", "mp3", "--quiet"} + arguments, folder);
    QVERIFY2(run.Code == code, qPrintable(run.Err));
    if (!message.isEmpty()) QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    // Standard output holds exactly the produced names, one per line.
    QStringList names;
    for (const QString& name : converted) {
      names << folder + "/" + name;
      QVERIFY2(fixture::Probe(folder + "/" + name).AudioCodec == "mp3", qPrintable(name + "\n" + run.Err));
    }
    QCOMPARE(run.Out.split('\n', Qt::SkipEmptyParts), names);
    for (const QString& name : untouched) {
      QFile file(folder + "/" + name);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), QByteArray("old"));
    }
    QVERIFY(fixture::Probe(folder + "/copy.mp4").VideoStreams == 1);  // a source is never touched
    QVERIFY(QDir(folder).entryList({"*.partial"}, QDir::Files).isEmpty());
  }

  // The track choices are checked against each source's tracks: a list or a
  // burned track the source lacks skips it with its tracks named; the dry
  // run shows the choices with the tracks, subtitle files included.
  void trackChoicesAgainstTheSource() {
    const QString folder = Path("tracks");
    QVERIFY(QDir().mkpath(folder));
    QFile srt(folder + "/talk.de.srt");
    QVERIFY(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:00,100 --> 00:00:00,800\nHallo\n");
    srt.close();
    QVERIFY(QFile::copy(folder + "/talk.de.srt", folder + "/extra.srt"));
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:duration=1",
                            "-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-f", "lavfi", "-i",
                            "sine=frequency=600:duration=1", "-i", folder + "/talk.de.srt", "-map", "0:v", "-map", "1:a",
                            "-map", "2:a", "-map", "3:s", "-c:v", "mpeg4", "-c:a", "ac3", "-c:s", "srt",
                            "-metadata:s:a:0", "language=fre", "-metadata:s:a:1", "language=eng", "-disposition:a:0",
                            "0", "-disposition:a:1", "default", "-metadata:s:s:0", "language=eng",
                            folder + "/talk.mkv"});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString source = folder + "/talk.mkv";
    const QString sound = "1 fre ac3 mono; 2 eng ac3 mono default";
    const QString subtitles = "1 eng subrip; 2 ger subrip file " + folder + "/talk.de.srt";
    struct Case {
      QStringList Arguments;
      QString Sound, Subtitles;  // the dry run's lines; empty: the source is skipped with Error
      QString Error = QString();
    } cases[] = {
        {{}, "default (of: " + sound + ")", "auto (of: " + subtitles + ")"},
        {{"--audio-tracks", "fra,2"}, "fra,2 (of: " + sound + ")", "auto (of: " + subtitles + ")"},
        {{"--audio-tracks", "all", "--subtitles", "burn:2"}, "all (of: " + sound + ")", "burn:2 (of: " + subtitles + ")"},
        {{"--forced-subtitles"}, "default (of: " + sound + ")", "keep, forced only (of: " + subtitles + ")"},
        {{"--subtitles", "burn:3", "--subtitle-file", folder + "/extra.srt"},
         "default (of: " + sound + ")",
         "burn:3 (of: " + subtitles + "; 3 (no language) subrip file " + folder + "/extra.srt)"},
        // Named by hand and beside the source: one track.
        {{"--subtitle-file", folder + "/talk.de.srt"}, "default (of: " + sound + ")", "auto (of: " + subtitles + ")"},
        {{"--audio-tracks", "deu,3"}, "", "",
         "--audio-tracks deu,3 names no sound track of this source; its sound tracks: " + sound},
        {{"--subtitles", "burn:3"}, "", "",
         "--subtitles burn:3 names no subtitle track of this source; its subtitle tracks: " + subtitles},
    };
    for (const Case& c : cases) {
      const TRun run = Convert(c.Arguments + QStringList{"--dry-run", "--output-folder", folder, source});
      const QByteArray what = c.Arguments.join(' ').toUtf8() + "\n" + run.Out.toUtf8() + run.Err.toUtf8();
      if (!c.Error.isEmpty()) {
        QVERIFY2(run.Code == 1 && run.Err.contains("video-convert: " + source + ": " + c.Error), what);
        continue;
      }
      QVERIFY2(run.Code == 0, what);
      const QMap<QString, QString> task = DryRunTask(run.Out);
      QVERIFY2(task.value("sound tracks") == c.Sound && task.value("subtitles") == c.Subtitles, what);
    }
    // A source of one sound track and no subtitles lists no choice left at its default.
    const TRun plain = Convert({"--dry-run", "--output-folder", folder, Path("clip.mp4")});
    QVERIFY2(plain.Code == 0 && !plain.Out.contains("sound tracks"), qPrintable(plain.Out));
  }

  // --json: every line of standard output is one JSON object; a skipped file,
  // a converted one, and the batch's end with the counts and the status.
  void jsonEvents() {
    const QString folder = Path("json");
    const TRun run = Convert({"--json", "--profile", "mp3", "--output-folder", folder, Path("nothere.mp4"), Path("clip.mp4")});
    QCOMPARE(run.Code, 1);
    QList<QJsonObject> events;
    for (const QString& line : run.Out.split('\n', Qt::SkipEmptyParts)) {
      QJsonParseError error;
      const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
      QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
      events << document.object();
    }
    QVERIFY2(events.size() >= 4, qPrintable(run.Out));
    QCOMPARE(events.first()["event"].toString(), QString("end"));
    QCOMPARE(events.first()["state"].toString(), QString("skipped"));
    QCOMPARE(events.first()["reason"].toString(), QString("no such file"));
    QCOMPARE(events.first()["source"].toString(), Path("nothere.mp4"));
    const QString output = folder + "/clip_new001.mp3";
    QCOMPARE(events[1]["event"].toString(), QString("start"));
    QCOMPARE(events[1]["output"].toString(), output);
    QCOMPARE(events[1]["source"].toString(), Path("clip.mp4"));
    // Numbered among all the run's tasks, as batch-end counts them.
    QCOMPARE(events[1]["task"].toInt(), 2);
    QCOMPARE(events[1]["tasks"].toInt(), 2);
    // The task's track choices, in the command line's words.
    QCOMPARE(events[1]["audio_tracks"].toString(), QString("default"));
    QCOMPARE(events[1]["subtitles"].toString(), QString("auto"));
    QCOMPARE(events[1]["forced_subtitles"].toBool(true), false);
    const int id = events[1]["id"].toInt();
    for (int i = 2; i < events.size() - 2; ++i) {
      QCOMPARE(events[i]["event"].toString(), QString("progress"));
      QCOMPARE(events[i]["id"].toInt(), id);
      QVERIFY(events[i]["percent"].toInt() >= 0 && events[i]["percent"].toInt() <= 100);
    }
    const QJsonObject end = events[events.size() - 2];
    QCOMPARE(end["event"].toString(), QString("end"));
    QCOMPARE(end["id"].toInt(), id);
    QCOMPARE(end["state"].toString(), QString("done"));
    QCOMPARE(end["output"].toString(), output);
    QVERIFY(fixture::Probe(output).Ok);
    const QJsonObject batch = events.last();
    QCOMPARE(batch["event"].toString(), QString("batch-end"));
    QCOMPARE(batch["exit"].toInt(), 1);
    QCOMPARE(batch["tasks"].toInt(), 2);
    QCOMPARE(batch["states"].toObject()["done"].toInt(), 1);
    QCOMPARE(batch["states"].toObject()["skipped"].toInt(), 1);
    QVERIFY2(!run.Err.contains('{'), qPrintable(run.Err));  // messages stay on standard error
  }

  // Studio sound into WAV keeps its rate and depth: the probe of the source
  // tells the depth, the profile writes 24-bit PCM at 96 kHz.
  void studioSoundKeepsRateAndDepthInWav() {
    QCOMPARE(fixture::VideoEncode({"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=96000:duration=1", "-c:a",
                                   "flac", "-sample_fmt", "s32", Path("studio.flac")}),
             QString());
    const QString folder = Path("studio");
    const TRun run = Convert({"--profile", "wav", "--output-folder", folder, Path("studio.flac")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,bits_per_sample", "-of",
                            "csv=p=0", folder + "/studio_new001.wav"});
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(QString::fromLatin1(probe.readAllStandardOutput()).trimmed(), QString("pcm_s24le,96000,24"));
  }

  // A failure carries the library's own words, not only the task's generic
  // error: MPEG-1 stops at 4095 pixels a side, which the encoder says only in
  // its log.
  void failureShowsTheLibrarysReason() {
    QCOMPARE(fixture::VideoEncode({"-v", "error", "-f", "lavfi", "-i", "testsrc=size=4100x16:rate=25:duration=1",
                                   "-c:v", "mpeg4", Path("wide.mp4")}),
             QString());
    const QString folder = Path("mpg");
    const TRun run = Convert({"--json", "--profile", "mpg", "--output-folder", folder, Path("wide.mp4")});
    QCOMPARE(run.Code, 1);
    const QString reason = "MPEG-1 video does not support resolutions above 4095x4095";
    QVERIFY2(run.Err.contains(reason), qPrintable(run.Err));
    // A failure is called one, with its reason; "stopped" is for Ctrl-C.
    QVERIFY2(run.Err.contains("video-convert: failed: " + Path("wide.mp4") + ": "), qPrintable(run.Err));
    QVERIFY2(!run.Err.contains("stopped"), qPrintable(run.Err));
    QJsonObject end;
    for (const QString& line : run.Out.split('\n', Qt::SkipEmptyParts)) {
      const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
      if (event["event"].toString() == "end") end = event;
    }
    QCOMPARE(end["state"].toString(), QString("failed"));
    QVERIFY2(end["reason"].toString().contains(reason), qPrintable(run.Out));
    QCOMPARE(end["output"].toString(), QString());
    QVERIFY(!QFile::exists(folder + "/wide_new001.mpg"));
  }

  // --overwrite replaces the file only once the conversion has finished: a
  // failed run leaves the old file as it was (what it wrote goes to
  // NAME.partial), a finished one takes its place and leaves no stand-in.
  void overwriteReplacesOnlyAFinishedOutput() {
    QVERIFY(QFile::exists(Path("wide.mp4")));  // made by failureShowsTheLibrarysReason
    const QString folder = Path("replace");
    QVERIFY(QDir().mkpath(folder));
    const QString target = folder + "/phone.mp4";
    auto writeOld = [&target] {
      QFile file(target);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("old");
    };
    writeOld();
    const TRun failed = Convert({"--profile", "mpg", "--overwrite", "-o", target, Path("wide.mp4")});
    QCOMPARE(failed.Code, 1);
    QFile old(target);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    old.close();
    // The encoder refused before writing: nothing to keep as NAME.partial.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"phone.mp4"});

    const TRun done = Convert({"--profile", "mp4", "--overwrite", "-o", target, Path("clip.mp4")});
    QVERIFY2(done.Code == 0, qPrintable(done.Err));
    QCOMPARE(done.Out.trimmed(), target);
    QVERIFY(fixture::Probe(target).VideoStreams == 1);
    // Only the output is left: no stand-in, no partial file.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"phone.mp4"});
  }

  // The logger's decorations go; listeners may end in any order; only error
  // lines are kept, each once, and a reason is not told twice.
  void jobErrorLog() {
    QCOMPARE(vc::TJobErrorLog::MessageOf("12:00:01.250 [0000abcd]* [mp4 @ 0x55d0c0] [Error] PSP mode need one video "
                                         "and one audio stream (repeated 2 times)"),
             QString("PSP mode need one video and one audio stream"));
    QCOMPARE(vc::TJobErrorLog::MessageOf("12:00:01.250 [0000abcd] [Error] plain"), QString("plain"));
    auto first = std::make_unique<vc::TJobErrorLog>();
    auto second = std::make_unique<vc::TJobErrorLog>();
    engine::FFLogger().Log(nullptr, engine::llError, "first reason");
    engine::FFLogger().Log(nullptr, engine::llWarning, "only a warning");
    engine::FFLogger().Log(nullptr, engine::llError, "first reason");
    first.reset();  // not the last made: the other keeps hearing
    engine::FFLogger().Log(nullptr, engine::llError, "second reason");
    const QStringList lines = second->Take();
    QVERIFY2(lines.endsWith("second reason") && lines.count("first reason") == 1 && !lines.contains("only a warning"),
             qPrintable(lines.join('|')));
    QVERIFY(second->Take().isEmpty());
    second.reset();
    engine::FFLogger().Log(nullptr, engine::llError, "nobody listens");  // no handler of a gone object runs
    QVERIFY(engine::WaitLogDrained(2000));
    QCOMPARE(vc::ReasonWithLibraryLines("incorrect codec parameters ?", {"need sound", "incorrect codec parameters ?"}),
             QString("incorrect codec parameters ? (need sound)"));
    QCOMPARE(vc::ReasonWithLibraryLines("generic", {}), QString("generic"));
  }

  // Two runs at once on one source and one folder: each reserves its own
  // name, so there are always two outputs and two different "done:" lines.
  void twoRunsAtOnceNeverShareAnOutput() {
    const QString folder = Path("together");
    const QStringList arguments = {"--profile", "mpg", "--quiet", "--output-folder", folder, Path("clip.mp4")};
    for (int round = 0; round < 20; ++round) {
      QVERIFY(QDir(folder).removeRecursively());
      QProcess first, second;
      first.start(ConvertProgram(), arguments);
      second.start(ConvertProgram(), arguments);
      QVERIFY(first.waitForFinished(120000) && second.waitForFinished(120000));
      const QString err = first.readAllStandardError() + second.readAllStandardError();
      QVERIFY2(first.exitCode() == 0 && second.exitCode() == 0, qPrintable(err));
      QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{"clip_new001.mpg", "clip_new002.mpg"}));
      QCOMPARE(err.count("done: "), 2);
      QVERIFY2(err.contains("clip_new001.mpg") && err.contains("clip_new002.mpg"), qPrintable(err));
    }
  }

  // A name near the file system's limit of 255 bytes: the output's name is
  // shortened at a character's end so that the number, the extension and a
  // ".partial" still fit; the dry run shows the same name.
  void longSourceNamesAreShortened() {
    const QString base = QString(120, QChar(0xE4)) + "ab";  // 242 bytes in UTF-8
    const QString source = Path(base + ".mp4");
    QCOMPARE(QFile::encodeName(QFileInfo(source).fileName()).size(), 246);
    QVERIFY(QFile::copy(Path("clip.mp4"), source));
    const QString folder = Path("long");
    const TRun dry = Convert({"--profile", "mp3", "--dry-run", "--output-folder", folder, source});
    QVERIFY2(dry.Code == 0, qPrintable(dry.Err));
    const TRun run = Convert({"--profile", "mp3", "--quiet", "--output-folder", folder, source});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    const QString output = run.Out.trimmed();
    QCOMPARE(DryRunTask(dry.Out).value("output file"), output);
    const QString name = QFileInfo(output).fileName();
    QVERIFY2(name.endsWith("_new001.mp3") && base.startsWith(name.chopped(11)), qPrintable(name));
    const QByteArray bytes = QFile::encodeName(name);
    QVERIFY2(bytes.size() + 12 <= 255 && bytes.size() + 14 > 255, bytes);
    QCOMPARE(QFile::decodeName(bytes), name);  // no character cut in two
    QVERIFY(fixture::Probe(output).AudioCodec == "mp3");
    // The {name} of a template is shortened the same way.
    const TRun named = Convert({"--profile", "mp3", "--quiet", "--name", "{name}_{profile}.{ext}", "--output-folder",
                                folder, source});
    QVERIFY2(named.Code == 0, qPrintable(named.Err));
    const QString namedFile = QFileInfo(named.Out.trimmed()).fileName();
    QVERIFY2(namedFile.endsWith("_mp3.mp3") && base.startsWith(namedFile.chopped(8)), qPrintable(namedFile));
    QVERIFY(QFile::encodeName(namedFile).size() + 12 <= 255);
  }

  // --null: each produced name ends in a NUL, so a name holding a line end
  // stays one name.
  void nullTerminatedNames() {
    const QString source = Path("two\nlines.mp4");
    QVERIFY(QFile::copy(Path("clip.mp4"), source));
    const QString folder = Path("null");
    const TRun run = Convert({"--profile", "mp3", "-0", "--quiet", "--output-folder", folder, source, Path("clip.mp4")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    QCOMPARE(run.Out, folder + "/two\nlines_new001.mp3" + QChar(0) + folder + "/clip_new001.mp3" + QChar(0));
  }

  // The AV1 encoder's own lines on standard error follow the engine's log
  // level: none of its banner in a quiet run.
  void encoderLibrariesKeepQuiet() {
    const TRun run = Convert({"--profile", "mp4-av1", "--quiet", "--output-folder", Path("av1"), Path("clip.mp4")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    QVERIFY2(!run.Err.contains("Svt["), qPrintable(run.Err));
    QVERIFY(fixture::Probe(Path("av1/clip_new001.mp4")).VideoCodec == "av1");
  }

  // A chosen bit rate means the bit-rate mode, on today's profiles too.
  void chosenBitRateIsTheBitRateMode() {
    const TRun run = Convert({"--profile", "mp4-h.265", "--video-bitrate", "10000", "--dry-run", Path("clip.mp4")});
    QVERIFY2(run.Code == 0, qPrintable(run.Err));
    const QString options = DryRunTask(run.Out).value("output options");
    QVERIFY2(options.contains(" -b:v 10000k ") && !options.contains("-crf"), qPrintable(options));
  }

  // Ctrl-C in the first of two tasks: what it wrote is playable and renamed
  // "....partial", the second one is not left behind, the status is 130.
  void interruptLeavesPlayableOutput() {
    if (!QFile::exists(Path("long.mp4"))) QCOMPARE(fixture::MakeSource(Path("long.mp4"), 40, 640, 480), QString());
    const QString folder = Path("stopped");
    QProcess process;
    process.start(ConvertProgram(), {"--profile", "mkv", "--output-folder", folder, Path("long.mp4"), Path("clip.mp4")});
    // A progress report past the start, then a little more.
    QString err = InterruptAfter(process, QRegularExpression("\\[1/2\\] \\S+ \\[#"), 500);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QVERIFY2(err.contains("stopped by signal"), qPrintable(err));
    // Kept, playable, under a name no one takes for a finished result.
    QVERIFY(!QFile::exists(folder + "/long_new001.mkv"));
    const fixture::TProbe probe = fixture::Probe(folder + "/long_new001.mkv.partial");
    QVERIFY2(probe.Ok && probe.VideoStreams == 1, qPrintable(err));
    QVERIFY2(probe.Duration > 0.2 && probe.Duration < 39, qPrintable(QString::number(probe.Duration)));
    QVERIFY2(!QFile::exists(folder + "/clip_new001.mkv"), "the task that never ran left a file");
  }

  // --jobs 2: Ctrl-C while two tasks run side by side stops both; each one's
  // file is kept as NAME.partial, reads and decodes to its end; the third
  // task, never started, leaves nothing.
  void interruptWithTwoJobsLeavesEveryOutputPlayable() {
    if (!QFile::exists(Path("long.mp4"))) QCOMPARE(fixture::MakeSource(Path("long.mp4"), 40, 640, 480), QString());
    const QString folder = Path("stopped_jobs");
    QProcess process;
    process.start(ConvertProgram(), {"--jobs", "2", "--profile", "mkv", "--output-folder", folder, Path("long.mp4"),
                                     Path("long.mp4"), Path("clip.mp4")});
    // The progress line names both running tasks once both have written.
    const QString err = InterruptAfter(process, QRegularExpression("\\[1,2/3\\] \\S+ +\\d+% \\S+ +[1-9]"), 0);
    QVERIFY2(err.contains("[1,2/3]"), qPrintable(err));
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"long_new001.mkv.partial", "long_new002.mkv.partial"}));
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
      const QString partial = QDir(folder).filePath(name);
      const fixture::TProbe probe = fixture::Probe(partial);
      QVERIFY2(probe.Ok && probe.VideoStreams == 1 && probe.AudioStreams == 1, qPrintable(name));
      QVERIFY2(probe.Duration > 0.2 && probe.Duration < 39, qPrintable(QString::number(probe.Duration)));
      QProcess decode;
      decode.start("ffmpeg", {"-v", "error", "-xerror", "-i", partial, "-f", "null", "-"});
      QVERIFY(decode.waitForFinished(120000));
      QVERIFY2(decode.exitCode() == 0 && decode.readAllStandardError().isEmpty(), qPrintable(name + " does not decode"));
    }
  }
};

QTEST_GUILESS_MAIN(VideoConvertTest)
#include "video_convert_test.moc"
