// The picture side of the live preview: the preview-bitmap event, how often
// it comes and what it carries; the preview window (SDL's dummy video driver,
// no display needed): made on the first picture, closed by the user, made
// anew when preview video is switched off and on; a picture the converter
// cannot take switches the preview off and the task goes on.
#include <cstdlib>

#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "log_capture.h"
#include "preview/preview_window.h"
#include "preview/previewer.h"

namespace {

struct TSeenPicture {
  int Width = 0;
  int Height = 0;
  engine::TPixelFormat Format = engine::pf24bit;
  int FrameNumber = 0;
  int64_t PTS = 0;
  uint8_t Blue = 0, Green = 0, Red = 0;  // the middle pixel
};

class LivePreviewPictures : public TEncoderFixture {
protected:
  void SetUp() override {
    // Before SDL's first use: windows without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TEncoderFixture::SetUp();
    WindowsBefore = engine::PreviewWindowsCreated();
    Encoder.SetOnPreviewBitmap([this](engine::TObject*, const engine::TPreviewInfo& info) {
      // The event comes on the main thread, so the test reads these there.
      TSeenPicture seen;
      seen.Width = info.Bitmap->Width();
      seen.Height = info.Bitmap->Height();
      seen.Format = info.Bitmap->PixelFormat();
      seen.FrameNumber = info.FrameNumber;
      seen.PTS = info.PTS;
      if (seen.Format == engine::pf32bit && !info.Bitmap->Empty()) {
        const uint8_t* pixel = info.Bitmap->ScanLine(seen.Height / 2) + (seen.Width / 2) * 4;
        seen.Blue = pixel[0];
        seen.Green = pixel[1];
        seen.Red = pixel[2];
      }
      Pictures.push_back(seen);
    });
  }

  // One task reading a generated source; realTime reads it no faster than
  // it plays.
  int AddTask(const std::string& source, const std::string& outputOptions, bool realTime) {
    engine::TInputOptions input;
    input.Options = std::string(realTime ? "-re " : "") + "-f lavfi";
    const int index = Encoder.AddTask(source, &input);
    EXPECT_GE(index, 0) << Encoder.LastErrorText();
    if (index < 0) return index;
    engine::TOutputOptions output;
    output.Options = outputOptions;
    EXPECT_GE(Encoder.SetOutput(index, Path("out" + std::to_string(index) + ".out"), &output), 0)
        << Encoder.LastErrorText();
    return index;
  }

  const TRecordedEvent* Outcome(int index) {
    Outcomes = RecordedEvents();
    return Find(TRecordedEvent::Terminate, index, Outcomes);
  }

  // Windows made by this test (the count is the process's).
  int WindowsMade() const { return engine::PreviewWindowsCreated() - WindowsBefore; }

  // The picture's fields the receiver must see: the encoder's size (not the
  // source's), the depth asked for, the time and number of the picture, and
  // its content (pure red).
  void ExpectEncodedRedPictures() {
    int previousFrame = 0;
    for (const TSeenPicture& seen : Pictures) {
      EXPECT_EQ(seen.Width, 96);
      EXPECT_EQ(seen.Height, 64);
      EXPECT_EQ(seen.Format, engine::pf32bit);
      // 25 fps from 0: picture n starts at (n - 1) * 40 ms.
      EXPECT_EQ(seen.PTS, int64_t(seen.FrameNumber - 1) * 40000) << "frame " << seen.FrameNumber;
      EXPECT_GT(seen.FrameNumber, previousFrame);
      previousFrame = seen.FrameNumber;
      EXPECT_GT(seen.Red, 200);
      EXPECT_LT(seen.Green, 40);
      EXPECT_LT(seen.Blue, 40);
    }
  }

  std::vector<TSeenPicture> Pictures;
  std::vector<TRecordedEvent> Outcomes;
  int WindowsBefore = 0;
};

// A preview bitmap comes at most once per interval, and the first picture
// after each interval is the one shown. The interval is measured on a clock
// of the test's own that advances 40 ms per picture (as if the encoding ran
// in real time), so which pictures are shown does not depend on how fast or
// how loaded the machine is.
TEST_F(LivePreviewPictures, BitmapEventAtMostOncePerIntervalWithTheEncodedPicture) {
  for (const int intervalMs : {100, 300}) {
    SCOPED_TRACE("interval " + std::to_string(intervalMs) + " ms");
    Pictures.clear();
    FinalSeen = false;
    Encoder.ClearTasks();
    Encoder.SetPreviewBitmap(true);
    Encoder.SetPreviewInterval(intervalMs);
    // Pure red, scaled down by the output's filter: the encoder's size is 96x64.
    const int task = AddTask("color=c=red:size=320x240:rate=25:duration=8", "-vf scale=96:64 -c:v mpeg4 -f null",
                             false);
    ASSERT_GE(task, 0);
    int64_t clock = 1000000000;
    Encoder.GetTask(task)->PreviewClock = [&clock] { return clock += 40000; };
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitFinal());
    const TRecordedEvent* outcome = Outcome(task);
    ASSERT_NE(outcome, nullptr);
    EXPECT_TRUE(outcome->Finished) << outcome->ErrorMessage;

    // Shown: picture 1, then every picture more than an interval after the
    // last shown one: every 3rd at 100 ms, every 8th at 300 ms.
    const int step = intervalMs / 40 + 1;
    ASSERT_EQ(int(Pictures.size()), (200 + step - 1) / step);
    for (size_t i = 0; i < Pictures.size(); ++i) EXPECT_EQ(Pictures[i].FrameNumber, 1 + int(i) * step);
    ExpectEncodedRedPictures();
  }
}

// On the real clock, with the source read in real time: however the run
// thread is scheduled, there are never more bitmaps than intervals in the
// time the task took.
TEST_F(LivePreviewPictures, BitmapEventOnTheRealClockNeverMoreThanOncePerInterval) {
  Encoder.SetPreviewBitmap(true);
  Encoder.SetPreviewInterval(100);
  const int task = AddTask("color=c=red:size=320x240:rate=25:duration=2", "-vf scale=96:64 -c:v mpeg4 -f null", true);
  ASSERT_GE(task, 0);
  const auto started = std::chrono::steady_clock::now();
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  const double elapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  const TRecordedEvent* outcome = Outcome(task);
  ASSERT_NE(outcome, nullptr);
  EXPECT_TRUE(outcome->Finished) << outcome->ErrorMessage;
  ASSERT_FALSE(Pictures.empty());
  EXPECT_LE(double(Pictures.size()), elapsedMs / 100 + 1) << "elapsed " << elapsedMs << " ms";
  ExpectEncodedRedPictures();
}

// With both kinds switched on, the bitmap receiver gets the pictures and no
// window is made.
TEST_F(LivePreviewPictures, WithBothKindsOnlyTheBitmapReceiverGetsPictures) {
  Encoder.SetPreviewVideo(true);
  Encoder.SetPreviewBitmap(true);
  const int task = AddTask("testsrc2=size=160x120:rate=25:duration=1", "-c:v mpeg4 -f null", true);
  ASSERT_GE(task, 0);
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  EXPECT_GE(Pictures.size(), 3u);
  EXPECT_EQ(WindowsMade(), 0);
  EXPECT_EQ(Encoder.GetTask(task)->PreviewFlags(), 3);
}

// A picture the converter cannot take (swscale reads no 4-bit BGR) switches
// that kind of preview off with the converter's message; the file is still
// written in full.
TEST_F(LivePreviewPictures, FailedConversionSwitchesThePreviewOffAndTheTaskGoesOn) {
  TLogCapture log;
  for (const bool window : {false, true}) {
    SCOPED_TRACE(window ? "window" : "bitmap");
    Pictures.clear();
    FinalSeen = false;
    Encoder.ClearTasks();
    std::filesystem::remove(Path("out0.out"));
    Encoder.SetPreviewVideo(window);
    Encoder.SetPreviewBitmap(!window);
    const int task = AddTask("testsrc2=size=160x120:rate=25:duration=1", "-vf format=bgr4 -c:v rawvideo -f nut",
                             false);
    ASSERT_GE(task, 0);
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitFinal());
    const TRecordedEvent* outcome = Outcome(task);
    ASSERT_NE(outcome, nullptr);
    EXPECT_TRUE(outcome->Finished) << outcome->ErrorMessage;
    EXPECT_FALSE(outcome->Failed);
    EXPECT_TRUE(Pictures.empty());
    EXPECT_EQ(Encoder.GetTask(task)->PreviewFlags(), 0);
    EXPECT_EQ(WindowsMade(), 0);
    EXPECT_EQ(log.Count("Cannot initialize the toRGB conversion context"), window ? 2 : 1)
        << "logged once per task";
    EXPECT_GT(std::filesystem::file_size(Path("out0.out")), 160u * 120 / 2 * 25);
  }
}

class LivePreviewWindow : public LivePreviewPictures {
protected:
  // A task of a few seconds in real time with preview video on.
  int StartWatchedTask(double seconds) {
    Encoder.SetPreviewVideo(true);
    const int task =
        AddTask("testsrc2=size=200x150:rate=25:duration=" + std::to_string(seconds), "-c:v mpeg4 -f null", true);
    Encoder.StartTask(1);
    return task;
  }

  static SDL_Window* OnlyWindow() {
    const std::vector<uint32_t> ids = engine::OpenPreviewWindowIds();
    return ids.size() == 1 ? ff::SDL_GetWindowFromID(ids[0]) : nullptr;
  }

  static void AskToClose(SDL_Window* window) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = ff::SDL_GetWindowID(window);
    ASSERT_EQ(ff::SDL_PushEvent(&event), 1);
  }
};

// The window: on top, a tool window, the picture's size, the picture's time
// as caption; it follows the pictures while the task runs and goes with the
// task.
TEST_F(LivePreviewWindow, ShowsThePicturesOnTopWithTheirTime) {
  const int task = StartWatchedTask(2);
  ASSERT_GE(task, 0);
  ASSERT_TRUE(PumpUntil([] { return OnlyWindow() != nullptr; }, std::chrono::seconds(30)));
  SDL_Window* window = OnlyWindow();
  const uint32_t flags = ff::SDL_GetWindowFlags(window);
  EXPECT_TRUE(flags & SDL_WINDOW_ALWAYS_ON_TOP);
  EXPECT_TRUE(flags & SDL_WINDOW_UTILITY);
  EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
  int width = 0, height = 0;
  ff::SDL_GetWindowSize(window, &width, &height);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 150);
  const std::string first = ff::SDL_GetWindowTitle(window);
  EXPECT_TRUE(first.size() == 12 && first.rfind("00:00:0", 0) == 0) << first;
  ASSERT_TRUE(PumpUntil([&] { return OnlyWindow() && ff::SDL_GetWindowTitle(OnlyWindow()) != first; },
                        std::chrono::seconds(30)))
      << "the caption did not follow the pictures";
  ASSERT_TRUE(WaitFinal());
  EXPECT_EQ(WindowsMade(), 1);
  Encoder.ClearTasks();
  EXPECT_TRUE(engine::OpenPreviewWindowIds().empty()) << "the window outlived its task";
}

// Closing the window stops its updates for the task (no new window comes
// back), the task finishes; switching preview video off and on makes a new
// window.
TEST_F(LivePreviewWindow, ClosingStopsUpdatesAndSwitchingOffAndOnMakesANewWindow) {
  const int task = StartWatchedTask(4);
  ASSERT_GE(task, 0);
  ASSERT_TRUE(PumpUntil([] { return OnlyWindow() != nullptr; }, std::chrono::seconds(30)));
  AskToClose(OnlyWindow());
  ASSERT_TRUE(PumpUntil([] { return engine::OpenPreviewWindowIds().empty(); }, std::chrono::seconds(30)))
      << "the closed window is still there";
  EXPECT_EQ(Encoder.GetTask(task)->PreviewFlags() & 1, 0);
  // Pictures keep coming; none reopens the window.
  PumpUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(WindowsMade(), 1);
  EXPECT_TRUE(engine::OpenPreviewWindowIds().empty());

  Encoder.SetPreviewVideo(false);
  Encoder.SetPreviewVideo(true);
  ASSERT_TRUE(PumpUntil([] { return OnlyWindow() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(WindowsMade(), 2);

  // Off frees the window at once; on again brings a third.
  Encoder.SetPreviewVideo(false);
  EXPECT_TRUE(engine::OpenPreviewWindowIds().empty());
  Encoder.SetPreviewVideo(true);
  ASSERT_TRUE(PumpUntil([] { return OnlyWindow() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(WindowsMade(), 3);

  ASSERT_TRUE(WaitFinal());
  const TRecordedEvent* outcome = Outcome(task);
  ASSERT_NE(outcome, nullptr);
  EXPECT_TRUE(outcome->Finished) << outcome->ErrorMessage;
}

// Stopping a task while its window waits for the main thread ends cleanly.
TEST_F(LivePreviewWindow, StopWhileShowingEndsCleanly) {
  const int task = StartWatchedTask(30);
  ASSERT_GE(task, 0);
  ASSERT_TRUE(PumpUntil([] { return OnlyWindow() != nullptr; }, std::chrono::seconds(30)));
  Encoder.Stop(true);
  ASSERT_TRUE(WaitFinal());
  Encoder.ClearTasks();
  EXPECT_TRUE(engine::OpenPreviewWindowIds().empty());
}

TEST(PreviewCaption, ShowsTheTimeOfThePicture) {
  struct TCase {
    int64_t Pts;
    const char* Caption;
  };
  for (const TCase& c : {TCase{AV_NOPTS_VALUE, "N/A"}, TCase{0, "00:00:00.005"}, TCase{2640000, "00:00:02.645"},
                         TCase{3723456789, "01:02:03.461"}, TCase{359999995000, "100:00:00.000"}}) {
    EXPECT_EQ(engine::TPreviewer::Caption(c.Pts), c.Caption) << c.Pts;
  }
}

}  // namespace
