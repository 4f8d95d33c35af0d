// The application's conversion path against video-encode with the same
// argument texts, side by side in one run: task record -> SubmitTask ->
// StartTask(1) with progress events handled on the main thread, versus the
// command-line program. Prints the best wall time of each and their ratio.
//
// usage: app_path_bench VIDEO_ENCODE [RUNS] [SECONDS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/argument_builder.h"
#include "core/qt_main_thread_bridge.h"
#include "core/task_record.h"
#include "core/time_text.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "app_path_bench: %s\n", qPrintable(text));
  return 1;
}

// qtLoop: events reach the main thread through the Qt event loop, as in the
// application; otherwise the engine's own queue is pumped.
double AppPath(engine::TFFEncoder& encoder, const vc::TCusOutputOptions& record, bool qtLoop, QString& error,
               int& events) {
  std::unique_ptr<vc::TQtMainThreadBridge> bridge;
  if (qtLoop) bridge = std::make_unique<vc::TQtMainThreadBridge>();
  QEventLoop loop;
  QElapsedTimer timer;
  timer.start();
  error = vc::SubmitTask(record, encoder);
  if (!error.isEmpty()) return -1;
  bool done = false;
  bool failed = false;
  QString column;  // what the window writes into the task's "Progress" cell
  events = 0;
  encoder.SetOnProgress([&](engine::TObject*, engine::PProgressInfo info) {
    ++events;
    const int percent = info->TotalDuration > 0 ? int(info->CurrentDuration * 100 / info->TotalDuration) : 0;
    column = QString::number(std::clamp(percent, 0, 100)) + "%  " + vc::FormatTime(info->CurrentDuration);
  });
  encoder.SetOnTerminate([&](engine::TObject*, const engine::TTerminateInfo& info) {
    if (info.TaskIndex < 0) {
      done = true;
      loop.quit();
    }
    else if (!info.Finished)
      failed = true;
  });
  encoder.StartTask(1);
  if (qtLoop) {
    if (!done) loop.exec();
  } else {
    while (!done) engine::CheckSynchronize(50);
  }
  const double seconds = timer.nsecsElapsed() / 1e9;
  encoder.ClearTasks();
  if (failed) error = "the task failed";
  return seconds;
}

double CommandLinePath(const QString& videoEncode, const QStringList& arguments, QString& error) {
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(videoEncode, arguments);
  process.waitForFinished(-1);
  const double seconds = timer.nsecsElapsed() / 1e9;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    error = QString::fromLocal8Bit(process.readAll().right(2000));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) return Fail("usage: app_path_bench VIDEO_ENCODE [RUNS] [SECONDS]");
  const QString videoEncode = args[1];
  const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
  const int length = args.size() > 3 ? std::max(1, args[3].toInt()) : 10;

  QTemporaryDir dir;
  if (!dir.isValid()) return Fail("no temporary folder");
  const QString source = dir.path() + "/source.mp4";
  {
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start(videoEncode, {"-f", "lavfi", "-i",
                             QString("testsrc2=size=640x360:rate=25:duration=%1[out0];"
                                     "sine=frequency=440:sample_rate=48000:duration=%1,"
                                     "aformat=channel_layouts=stereo[out1]")
                                 .arg(length),
                             "-c:v", "mpeg4", "-q:v", "3", "-c:a", "aac", source});
    make.waitForFinished(-1);
    if (make.exitCode() != 0) return Fail("cannot make the source: " + QString::fromLocal8Bit(make.readAll()));
  }

  engine::TFFEncoder encoder;
  if (!encoder.LoadLibraries("")) return Fail(QString::fromStdString(encoder.LastErrorText()));

  vc::TCusOutputOptions record;
  record.FileName = source;
  record.SettingsSaved = true;
  engine::TFFDecoder& decoder = *encoder.Decoder();
  if (!decoder.OpenFile(source.toStdString())) return Fail("cannot probe the source");
  record.SrcDuration = decoder.GetFileInfo().Duration;
  const engine::TVideoStreamInfo video = decoder.GetVideoInfo();
  record.SrcWidth = video.Width;
  record.SrcHeight = video.Height;
  record.SrcFrameRate = double(video.FrameRateNum) / std::max(1, video.FrameRateDen);
  const engine::TAudioStreamInfo audio = decoder.GetAudioInfo();
  record.SrcAudioBitRate = int32_t(audio.BitRate);
  record.SrcSampleRate = audio.SampleRate;
  record.SrcChannels = audio.Channels;
  decoder.CloseFile();

  struct TCase {
    const char* Name;
    int Row;
  } cases[] = {{"MP4 (libx264 + MP3)", 5}, {"AVI (XviD + MP3)", 1}, {"MP3 (audio only)", 16}};

  // The command line pays for starting a process and loading the libraries
  // on every run; the application did that once. Measured here so the
  // conversion itself can be compared too.
  double startup = std::numeric_limits<double>::max();
  for (int run = 0; run < runs; ++run) {
    QString error;
    startup = std::min(startup, CommandLinePath(videoEncode, {"--version"}, error));
  }

  std::printf("source: %d s, 640x360, 25 fps, 48 kHz stereo; best of %d runs each, alternating\n", length, runs);
  std::printf("video-encode start-up (--version): %.3f s\n", startup);
  std::printf("%-22s %9s %9s %9s %8s %8s %8s %7s\n", "profile", "app s", "app-Qt s", "cli s", "app/cli",
              "Qt/cli", "-startup", "events");
  for (const TCase& c : cases) {
    const QString appFolder = dir.path() + "/app/" + QString::number(c.Row);
    const QString cliFolder = dir.path() + "/cli/" + QString::number(c.Row);
    QDir().mkpath(appFolder);
    QDir().mkpath(cliFolder);
    record.FormatIndex = c.Row;
    double bestApp = std::numeric_limits<double>::max();
    double bestCli = std::numeric_limits<double>::max();
    double bestQt = std::numeric_limits<double>::max();
    int events = 0;
    for (int run = 0; run < runs; ++run) {
      // The same texts for the command line, built the same way.
      vc::TCusOutputOptions cliRecord = record;
      cliRecord.OutputFolder = cliFolder + "/";
      vc::TBuildEnvironment environment;
      const engine::TInputOptions input = vc::BuildInputOptions(cliRecord);
      const engine::TOutputOptions output = vc::BuildOutputOptions(cliRecord, environment);
      const QStringList arguments = QProcess::splitCommand(QString::fromStdString(input.Options)) +
                                    QStringList{"-i", source} +
                                    QProcess::splitCommand(QString::fromStdString(output.Options)) +
                                    QStringList{QString::fromStdString(output.FileName)};
      QString error;
      const double cli = CommandLinePath(videoEncode, arguments, error);
      if (!error.isEmpty()) return Fail(QString(c.Name) + " on the command line: " + error);
      record.OutputFolder = appFolder + "/";
      const double appSeconds = AppPath(encoder, record, false, error, events);
      if (!error.isEmpty()) return Fail(QString(c.Name) + " on the application path: " + error);
      QDir(appFolder).removeRecursively();
      QDir().mkpath(appFolder);
      const double qtSeconds = AppPath(encoder, record, true, error, events);
      if (!error.isEmpty()) return Fail(QString(c.Name) + " on the application path (Qt loop): " + error);
      bestQt = std::min(bestQt, qtSeconds);
      bestApp = std::min(bestApp, appSeconds);
      bestCli = std::min(bestCli, cli);
      // Outputs removed between runs so that every run writes the same name.
      QDir(appFolder).removeRecursively();
      QDir(cliFolder).removeRecursively();
      QDir().mkpath(appFolder);
      QDir().mkpath(cliFolder);
    }
    const double cliWork = std::max(1e-3, bestCli - startup);
    std::printf("%-22s %9.3f %9.3f %9.3f %8.3f %8.3f %8.3f %7d\n", c.Name, bestApp, bestQt, bestCli,
                bestApp / bestCli, bestQt / bestCli, std::max(bestApp, bestQt) / cliWork, events);
    std::fflush(stdout);
  }
  return 0;
}
