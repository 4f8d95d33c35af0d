// Times the source preview of the main window as a user meets it: from a
// frame-step key press (or track bar move) to the new picture painted, on a
// 1080p H.264 source with B-frames and a 250-picture group of pictures (made
// at run time by the reference command-line tool, shared with decoder_bench
// and kept for later runs).
//
//   preview_step_bench [POSITIONS]     start positions per operation, 30 by default
//
// Every operation starts from a random picture reached by an accurate seek;
// only the operation (asked of the preview's decoder thread, until its
// picture is shown) and the paint that follows are timed. Runs on the
// offscreen platform unless QT_QPA_PLATFORM says otherwise. Prints median,
// 95th percentile and mean in milliseconds.
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/qt_main_thread_bridge.h"
#include "engine/decoder.h"
#include "engine/encoder.h"
#include "preview/preview_decoder.h"
#include "preview/source_preview.h"
#include "tasks/source_panel.h"
#include "long_gop_source.h"
#include "sample_figures.h"
#include "window/main_window.h"
#include "widgets/user_prompts.h"

using namespace vc;
using namespace bench;

namespace {

// Wall-clock and processor milliseconds of each run of one operation.
struct TSamples {
  std::vector<double> Wall, Cpu;
};

void Print(const char* name, const TSamples& samples) {
  const TFigures wall = Summarise(samples.Wall);
  const TFigures cpu = Summarise(samples.Cpu);
  std::printf("%-44s %9.2f %9.2f %9.2f | %9.2f %9.2f %5zu\n", name, wall.Median, wall.P95,
              wall.Mean, cpu.Median, cpu.P95, wall.Count);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const int positions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  const std::string source = MakeLongGopSource();

  TQtMainThreadBridge bridge;
  QTemporaryDir home;
  TMainWindowPlaces places = TMainWindow::DefaultPlaces();
  places.OptionsFile = home.filePath(QStringLiteral("Options.ini"));
  places.TmpFolder = home.filePath(QStringLiteral("Tmp/"));
  TDialogPrompts prompts;
  TMainWindow window(prompts, places);
  window.show();
  QApplication::processEvents();
  if (!window.EnsureLibrariesLoaded()) return 1;
  window.AddFiles({QString::fromStdString(source)});
  while (window.PendingProbes() > 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  TSourcePreview& preview = window.Preview();
  // Until the preview's thread has shown what was asked of it.
  auto settle = [&preview] {
    while (preview.Busy()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  settle();
  if (preview.SourceImage().isNull()) {
    std::fprintf(stderr, "the preview shows no picture of %s\n", source.c_str());
    return 1;
  }
  QSlider* track = window.findChild<QSlider*>(QStringLiteral("TrackBarPlay"));
  const int64_t duration = preview.SourceDuration();

  // What the user sees is painted: flush the window's pending paints now.
  auto paint = [&window] {
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
  };
  auto key = [track](int code, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers);
    QApplication::sendEvent(track, &press);
  };
  std::mt19937_64 random(12345);
  auto randomTime = [&random, duration] {
    // Away from both ends so that a step back and forth always has a picture.
    std::uniform_int_distribution<int64_t> pick(1000000, duration - 2000000);
    return pick(random) / 40000 * 40000;
  };
  auto goTo = [&](int64_t target) {
    preview.SeekTo(target, true, false, false);
    settle();
    paint();
  };
  using Clock = std::chrono::steady_clock;
  auto timed = [&](TSamples& samples, const std::function<void()>& operation) {
    const double cpu = CpuMilliseconds();
    const Clock::time_point start = Clock::now();
    operation();
    paint();
    samples.Wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    samples.Cpu.push_back(CpuMilliseconds() - cpu);
  };

  std::printf("source: %s (1920x1080, %.1f s, key frame every %d pictures), %d positions\n",
              source.c_str(), double(duration) / 1e6, GopSize, positions);
  std::printf("%-44s %9s %9s %9s | %9s %9s %5s\n", "key press to picture painted (ms)", "median",
              "p95", "mean", "cpu med", "cpu p95", "n");

  // The parts of one step forward, each alone (the decoder used here while
  // its thread waits for requests).
  {
    engine::TFFDecoder& decoder = preview.Decoder().DecoderForTests();
    preview.PM_OutputVideoClick(TSourcePreview::pmSource);
    TSamples decode, copy, show, repaint;
    engine::TBitmap scratch;
    QWidget* view = window.findChild<QWidget*>(QStringLiteral("ImagePrev"));
    for (int i = 0; i < positions; ++i) {
      goTo(randomTime());
      timed(decode, [&] { decoder.Decode(-1); });
      timed(copy, [&] { decoder.CopyToBitmap(scratch); });
      timed(show, [&] {
        preview.Step(TPreviewStep::NextFrame);
        settle();
      });
      timed(repaint, [&] { view->repaint(); });
    }
    std::printf("-- parts of one step forward (source mode)\n");
    Print("decoder: next picture", decode);
    Print("decoder: picture to bitmap", copy);
    Print("step asked to picture shown (thread, labels)", show);
    Print("repaint of the picture alone", repaint);
  }

  const char* mode[] = {"output mode", "source mode"};
  for (const int tag : {int(TSourcePreview::pmSource), int(TSourcePreview::pmOutput)}) {
    preview.PM_OutputVideoClick(tag);
    TSamples forward, back, keyBack, seek;
    for (int i = 0; i < positions; ++i) {
      goTo(randomTime());
      const int64_t before = preview.CurrentPTS();
      timed(forward, [&] {
        key(Qt::Key_Right, Qt::ShiftModifier);
        settle();
      });
      if (preview.CurrentPTS() <= before) std::fprintf(stderr, "a step forward did not move\n");
      goTo(randomTime());
      timed(back, [&] {
        track->setValue(preview.LastTrackPos() - 1);
        preview.FlushTrackChange();
        settle();
      });
      goTo(randomTime());
      timed(keyBack, [&] {
        key(Qt::Key_Left, Qt::NoModifier);
        settle();
      });
      const int64_t target = randomTime();
      timed(seek, [&] {
        preview.SeekTo(target, true, false, false);
        settle();
      });
      if (preview.CurrentPTS() != target) std::fprintf(stderr, "the seek missed %lld\n", (long long)target);
    }
    std::printf("-- %s\n", mode[tag]);
    Print("one step forward (Shift+Right)", forward);
    Print("one step back (track bar one step)", back);
    Print("previous key frame (Left)", keyBack);
    Print("accurate seek to a random time", seek);
  }
  return 0;
}
