// How long drawing the simulated output takes for one 1080p source picture,
// per geometry: the time a frame step spends on it in output mode. Prints
// the best time, the median and the 95th percentile of each (on a shared
// machine the best is the steadier figure).
//
// usage: output_preview_bench [RUNS]
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/preview_geometry.h"

namespace {

// The picture is a diagonal gradient with 40 coloured squares stepping 40 px right and 20 px down.
// The last square ends at (1680, 840), so every region of the frame has detail.
QImage Picture1080() {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient gradient(0, 0, 1920, 1080);
  gradient.setColorAt(0, Qt::darkBlue);
  gradient.setColorAt(1, Qt::yellow);
  p.fillRect(image.rect(), gradient);
  for (int i = 0; i < 40; ++i) p.fillRect(40 * i, 20 * i, 120, 60, QColor::fromHsv(i * 9, 200, 220));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform is set before QGuiApplication is created, so the benchmark needs no
  // display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // A missing or non-numeric count becomes at least 1, which keeps the times list non-empty for
  // the median and percentile.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
  const QImage source = Picture1080();
  QImage mark(200, 100, QImage::Format_ARGB32);
  mark.fill(QColor(255, 0, 255, 160));

  struct TCase {
    const char* name;
    vc::TPreviewGeometry geometry;
    bool watermark;
  };
  auto geometry = [](int mode, int w, int h, int angle = 0, int flip = 0) {
    vc::TPreviewGeometry g;
    g.Mode = mode;
    g.Width = w;
    g.Height = h;
    g.Angle = angle;
    g.Flip = flip;
    // All cases use the same offset. A 200x100 mark placed there ends at (1900, 1060), inside the
    // 1920x1080 source.
    g.WatermarkOffset = QPoint(1700, 960);
    return g;
  };
  const std::vector<TCase> cases = {
      {"Auto size (copy only)", geometry(0, 1920, 1080), false},
      {"Stretch 320x240", geometry(0, 320, 240), false},
      {"Cut 320x240", geometry(1, 320, 240), false},
      {"Fit 320x240 + watermark", geometry(2, 320, 240), true},
      {"Fit 640x360 + watermark", geometry(2, 640, 360), true},
      {"Stretch 1024x768", geometry(0, 1024, 768), false},
      {"mirror, Auto size", geometry(0, 1920, 1080, 0, 1), false},
      {"rotate 90, Auto size", geometry(0, 1080, 1920, 270), false},
      {"rotate 90 + watermark", geometry(0, 1080, 1920, 270), true},
      {"rotate 90 + Fit 240x320", geometry(2, 240, 320, 270), false},
      {"rotate 90 + Fit 240x320 + watermark", geometry(2, 240, 320, 270), true},
  };
  std::printf("simulated output of a 1920x1080 picture, %d runs each (ms)\n", runs);
  std::printf("%-40s %8s %8s %8s\n", "geometry", "best", "median", "p95");
  for (const TCase& c : cases) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      QElapsedTimer timer;
      timer.start();
      // A null QImage is passed when the case has no watermark. A null result stops the benchmark
      // with exit code 1.
      const QImage out = vc::RenderOutputPreview(source, c.geometry, c.watermark ? mark : QImage(), 1.0);
      times.push_back(timer.nsecsElapsed() / 1e6);
      if (out.isNull()) return 1;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    // With 60 runs the index is 57. The min keeps it in range for small counts; with one run both
    // indexes are 0.
    const double p95 = times[std::min(times.size() - 1, size_t(times.size() * 0.95))];
    std::printf("%-40s %8.2f %8.2f %8.2f\n", c.name, times.front(), median, p95);
  }
  return 0;
}
