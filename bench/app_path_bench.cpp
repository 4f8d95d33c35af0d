// The application's conversion path against video-encode with the same
// argument texts, side by side in one run: task record -> SubmitTask ->
// StartTask(1) with progress events handled on the main thread, and the
// batch runner both front ends use (events posted to the Qt event loop, the
// output check on the engine's thread), versus the command-line program.
// For the batch runner it also prints the longest time the event loop's
// thread went without running a timer around the task's end (the GUI
// thread's block at each task's end). Prints the best wall time and the best CPU time of
// each and their ratios (on a shared, loaded machine the CPU times are the
// steadier figure; "-startup" takes the command line's process start and
// library loading out of its wall time).
//
// usage: app_path_bench VIDEO_ENCODE [RUNS] [SECONDS]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include <QTimer>

#include "batch/batch_runner.h"
#include "batch/media_extent.h"
#include "core/argument_builder.h"
#include "core/qt_main_thread_bridge.h"
#include "core/task_record.h"
#include "core/time_text.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "engine/main_thread.h"

namespace {

// CPU seconds (user + system) of this process or of its reaped children.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Wall time and CPU time of one conversion.
struct TCost {
  double Wall = 0, Cpu = 0;
};

int Fail(const QString& text) {
  std::fprintf(stderr, "app_path_bench: %s\n", qPrintable(text));
  return 1;
}

// The engine's own queue pumped on the main thread, events synchronised.
TCost AppPath(engine::TFFEncoder& encoder, const vc::TCusOutputOptions& record, QString& error, int& events) {
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  encoder.SetTriggerEventInMainThread(true);
  QElapsedTimer timer;
  timer.start();
  error = vc::SubmitTask(record, encoder);
  if (!error.isEmpty()) return {};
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
    if (info.TaskIndex < 0) done = true;
    else if (!info.Finished) failed = true;
  });
  encoder.StartTask(1);
  while (!done) engine::CheckSynchronize(50);
  const TCost cost{timer.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_SELF) - cpuStart};
  encoder.SetOnProgress(nullptr);
  encoder.SetOnTerminate(nullptr);
  encoder.ClearTasks();
  if (failed) error = "the task failed";
  return cost;
}

// The batch runner in a Qt event loop, as the window runs it. blockedMs: the
// longest gap between two ticks of a 1 ms timer on the loop's thread from the
// job's end to just after the batch's end: how long a task's end holds up
// the GUI thread.
TCost RunnerPath(engine::TFFEncoder& encoder, const vc::TCusOutputOptions& record, QString& error, int& events,
                 double& blockedMs) {
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  vc::TQtMainThreadBridge bridge;
  QEventLoop loop;
  QElapsedTimer timer;
  timer.start();
  vc::TBatchRunner runner(encoder);
  const int id = runner.AddJob(record);
  if (runner.Submit(vc::TBuildEnvironment()) != 1) {
    error = runner.Job(id)->Reason;
    return {};
  }
  QString column;
  events = 0;
  QObject::connect(&runner, &vc::TBatchRunner::JobProgress, [&](int, int percent, qint64 current, qint64, int) {
    ++events;
    column = QString::number(percent) + "%  " + vc::FormatTime(current);
  });
  // A few more ticks after the end, so that a block in the end's handling
  // is measured too.
  QObject::connect(&runner, &vc::TBatchRunner::BatchEnded, &loop, [&] { QTimer::singleShot(30, &loop, &QEventLoop::quit); });
  // Only from the job's end on: earlier gaps are the machine's, not the end's.
  bool ending = false;
  QObject::connect(&runner, &vc::TBatchRunner::JobEnded, [&] { ending = true; });
  QElapsedTimer sinceTick;
  QTimer tick;
  blockedMs = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (ending) blockedMs = std::max(blockedMs, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  tick.start(1);
  sinceTick.start();
  if (!runner.Start(&error)) return {};
  loop.exec();
  const TCost cost{timer.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_SELF) - cpuStart};
  if (runner.Job(id)->State != vc::TJobState::Done) error = "the task ended with: " + runner.Job(id)->Reason;
  return cost;
}

// CPU seconds of reading an output's length: decoding its last group of
// pictures (as the output check did) and from its packets' times.
struct TCheckCost {
  double Decoded = 0, Packets = 0;
};

TCheckCost OutputCheckCost(const QString& fileName) {
  TCheckCost cost;
  double start = CpuSeconds(RUSAGE_SELF);
  {
    engine::TFFDecoder decoder;
    if (decoder.OpenFile(fileName.toStdString())) vc::MeasureMediaExtent(decoder);
  }
  cost.Decoded = CpuSeconds(RUSAGE_SELF) - start;
  start = CpuSeconds(RUSAGE_SELF);
  vc::MeasureFileExtent(fileName);
  cost.Packets = CpuSeconds(RUSAGE_SELF) - start;
  return cost;
}

TCost CommandLinePath(const QString& videoEncode, const QStringList& arguments, QString& error) {
  const double cpuStart = CpuSeconds(RUSAGE_CHILDREN);
  QElapsedTimer timer;
  timer.start();
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(videoEncode, arguments);
  process.waitForFinished(-1);
  const TCost cost{timer.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpuStart};
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
    error = QString::fromLocal8Bit(process.readAll().right(2000));
  return cost;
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
    startup = std::min(startup, CommandLinePath(videoEncode, {"--version"}, error).Wall);
  }

  std::printf("source: %d s, 640x360, 25 fps, 48 kHz stereo; best of %d runs each, order alternating\n", length, runs);
  std::printf("video-encode start-up (--version): %.3f s\n", startup);
  std::printf("wall: best wall time; cpu: best CPU time (user + system) of the conversion\n");
  std::printf("app: engine events on the main thread; runner: the batch runner in a Qt event loop\n");
  std::printf("check: CPU ms of the output check's length reading, by decoding the last group of pictures\n"
              "       (dec) and by the packets' times (pkt, what the runner does now)\n");
  std::printf("%-22s %9s %9s %9s %8s %8s %8s | %8s %8s %8s %8s %7s %9s | %8s %8s\n", "profile", "app s",
              "runner s", "cli s", "app/cli", "run/cli", "-startup", "app cpu", "run cpu", "cli cpu", "cpu max",
              "events", "GUI blk ms", "chk dec", "chk pkt");
  for (const TCase& c : cases) {
    const QString appFolder = dir.path() + "/app/" + QString::number(c.Row);
    const QString cliFolder = dir.path() + "/cli/" + QString::number(c.Row);
    QDir().mkpath(appFolder);
    QDir().mkpath(cliFolder);
    record.FormatIndex = c.Row;
    double bestApp = std::numeric_limits<double>::max();
    double bestCli = std::numeric_limits<double>::max();
    double bestQt = std::numeric_limits<double>::max();
    double cpuApp = std::numeric_limits<double>::max();
    double cpuQt = std::numeric_limits<double>::max();
    double cpuCli = std::numeric_limits<double>::max();
    int events = 0;
    double blocked = 0;  // worst of all runs
    double checkDecoded = std::numeric_limits<double>::max();
    double checkPackets = std::numeric_limits<double>::max();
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
      // The order turns every run, so that neither side always meets the
      // machine in the same state.
      TCost cli, appSeconds, qtSeconds;
      auto runCli = [&] { cli = CommandLinePath(videoEncode, arguments, error); };
      auto runApp = [&] {
        record.OutputFolder = appFolder + "/";
        // The two application paths take turns going first as well.
        for (const bool qtLoop : {run % 2 == 1, run % 2 == 0}) {
          double blockedMs = 0;
          if (qtLoop) qtSeconds = RunnerPath(encoder, record, error, events, blockedMs);
          else appSeconds = AppPath(encoder, record, error, events);
          blocked = std::max(blocked, blockedMs);
          if (!error.isEmpty()) return;
          QDir(appFolder).removeRecursively();
          QDir().mkpath(appFolder);
        }
      };
      if (run % 2 == 0) {
        runCli();
        if (error.isEmpty()) runApp();
      } else {
        runApp();
        if (error.isEmpty()) runCli();
      }
      if (!error.isEmpty()) return Fail(QString(c.Name) + ": " + error);
      const TCheckCost check = OutputCheckCost(QString::fromStdString(output.FileName));
      checkDecoded = std::min(checkDecoded, check.Decoded);
      checkPackets = std::min(checkPackets, check.Packets);
      bestQt = std::min(bestQt, qtSeconds.Wall);
      bestApp = std::min(bestApp, appSeconds.Wall);
      bestCli = std::min(bestCli, cli.Wall);
      cpuQt = std::min(cpuQt, qtSeconds.Cpu);
      cpuApp = std::min(cpuApp, appSeconds.Cpu);
      cpuCli = std::min(cpuCli, cli.Cpu);
      // Outputs removed between runs so that every run writes the same name.
      QDir(appFolder).removeRecursively();
      QDir(cliFolder).removeRecursively();
      QDir().mkpath(appFolder);
      QDir().mkpath(cliFolder);
    }
    const double cliWork = std::max(1e-3, bestCli - startup);
    std::printf("%-22s %9.3f %9.3f %9.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.3f %8.3f %7d %9.1f | %8.1f %8.1f\n",
                c.Name, bestApp, bestQt, bestCli, bestApp / bestCli, bestQt / bestCli,
                std::max(bestApp, bestQt) / cliWork, cpuApp, cpuQt, cpuCli, std::max(cpuApp, cpuQt) / cpuCli, events,
                blocked, checkDecoded * 1e3, checkPackets * 1e3);
    std::fflush(stdout);
  }
  return 0;
}
