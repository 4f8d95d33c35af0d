// One rule for exceptions thrown by the application's handlers, whatever
// the event or hook: logged as "Error occurs <event> event: <message>", and
// the conversion goes on to its normal end.
#include <cstring>
#include <stdexcept>

#include "encoder_fixture.h"
#include "engine/bitmap.h"
#include "log_capture.h"

namespace {

using engine::TObject;

// Adds a log capture to the shared fixture, so every case can search the log for its "Error
// occurs" line; NextCase resets the one shared encoder between the cases of a loop.
class EncoderHandlerExceptions : public TEncoderFixture {
protected:
  // Back to an idle encoder without handlers of the last case.
  void NextCase() {
    // Every hook a case can install is removed, since a handler left from an earlier case would
    // still throw and still refers to that case's counter, which lives only for one pass of the
    // loop.
    Encoder.SetOnFrameInputHook(nullptr);
    Encoder.SetOnFrameOutputHook(nullptr);
    Encoder.SetOnVideoOutputHook(nullptr);
    Encoder.SetOnAudioInputHook(nullptr);
    Encoder.SetOnProgress(nullptr);
    Encoder.SetOnBeforeFindStreamInfo(nullptr);
    // After a run the encoder stays Working with its task kept, and AddTask is refused until
    // ClearTasks; on the first pass it is idle and nothing needs clearing.
    if (Encoder.Working()) Encoder.ClearTasks();
    // FinalSeen and the event record are reset so that WaitFinal and Find see only this case's
    // notices.
    FinalSeen = false;
    std::lock_guard<std::mutex> guard(EventsLock);
    Events.clear();
  }

  TLogCapture Log;
};

TEST_F(EncoderHandlerExceptions, EveryHandlerThatThrowsIsLoggedAndTheRunFinishes) {
  TWatchdog watchdog(240);
  // Event is both the trace label and the event name expected in the logged line; Install puts
  // throwing handlers on the encoder and counts their calls.
  struct TCase {
    const char* Event;
    std::function<void(engine::TFFEncoder&, std::atomic<int>&)> Install;
  };
  const TCase cases[] = {
      {"FrameHook",
       [](engine::TFFEncoder& e, std::atomic<int>& calls) {
         // Both frame hooks are logged under the same name "FrameHook", so calls counts either of
         // them.
         e.SetOnFrameInputHook([&calls](TObject*, engine::PFrameHookInfo) {
           ++calls;
           throw std::runtime_error("thrown by FrameHook");
         });
         e.SetOnFrameOutputHook([&calls](TObject*, engine::PFrameHookInfo) {
           ++calls;
           throw std::runtime_error("thrown by FrameHook");
         });
       }},
      {"VideoHook",
       [](engine::TFFEncoder& e, std::atomic<int>& calls) {
         e.SetOnVideoOutputHook([&calls](TObject*, engine::PHookInfo) {
           ++calls;
           throw std::runtime_error("thrown by VideoHook");
         });
       }},
      {"Progress",
       [](engine::TFFEncoder& e, std::atomic<int>& calls) {
         e.SetOnProgress([&calls](TObject*, engine::PProgressInfo) {
           ++calls;
           throw std::runtime_error("thrown by Progress");
         });
       }},
      {"BeforeFindStreamInfo",
       [](engine::TFFEncoder& e, std::atomic<int>& calls) {
         e.SetOnBeforeFindStreamInfo([&calls](TObject*, AVFormatContext*) {
           ++calls;
           // A thrown int checks that exceptions of any type are caught, not only std::exception.
           throw 7;  // not even a standard exception
         });
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Event);
    std::atomic<int> calls{0};
    NextCase();
    c.Install(Encoder, calls);
    // A short progress interval gives the Progress case at least one call within a source of 0.4
    // s, which is 10 frames at 25 fps.
    Encoder.SetProgressInterval(10);
    engine::TInputOptions input;
    input.Options = "-f lavfi";
    const int index = Encoder.AddTask("testsrc2=size=64x48:rate=25:duration=0.4,format=yuv420p", &input);
    ASSERT_EQ(index, 0) << Encoder.LastErrorText();
    engine::TOutputOptions output;
    output.Options = "-c:v mpeg4 -f null";
    // All three hook flags are set for every case, so whichever handler the case installs is
    // reached; a flag whose handler is not set has nothing to call.
    output.FrameInputHook = output.FrameOutputHook = output.VideoOutputHook = true;
    ASSERT_GE(Encoder.SetOutput(index, Path("out.null"), &output), 0) << Encoder.LastErrorText();
    Encoder.StartTask(1);
    ASSERT_TRUE(WaitFinal());
    const std::vector<TRecordedEvent> events = RecordedEvents();
    // Find takes a non-const vector, so it searches a copy.
    std::vector<TRecordedEvent> copy = events;
    const TRecordedEvent* end = Find(TRecordedEvent::Terminate, 0, copy);
    ASSERT_NE(end, nullptr);
    // Finished and not Failed show that the throw did not end the conversion early.
    EXPECT_TRUE(end->Finished) << end->ErrorMessage;
    EXPECT_FALSE(end->Failed) << end->ErrorMessage;
    EXPECT_GE(calls, 1);
    // Only the prefix up to "event: " is checked, since the message part differs and the thrown
    // int has none.
    const std::string logged = std::string("Error occurs ") + c.Event + " event: ";
    EXPECT_TRUE(Log.Logged(logged)) << logged;
  }
  NextCase();  // the handlers refer to the loop's counters
}

// An audio hook that throws, on a source with sound.
TEST_F(EncoderHandlerExceptions, AnAudioHookThatThrowsIsLoggedAndTheRunFinishes) {
  TWatchdog watchdog(120);
  std::atomic<int> calls{0};
  // This handler throws on every call; calls reaching 2 shows it is still called after its first
  // exception.
  Encoder.SetOnAudioInputHook([&](TObject*, int, int64_t, AVFrame*, int, int, int, AVSampleFormat) {
    ++calls;
    throw std::runtime_error("thrown by AudioHook");
  });
  engine::TInputOptions input;
  input.Options = "-f lavfi";
  ASSERT_EQ(Encoder.AddTask("sine=duration=0.5", &input), 0) << Encoder.LastErrorText();
  engine::TOutputOptions output;
  output.Options = "-c:a pcm_s16le -f null";
  output.AudioInputHook = true;
  ASSERT_GE(Encoder.SetOutput(0, Path("out.null"), &output), 0) << Encoder.LastErrorText();
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  std::vector<TRecordedEvent> events = RecordedEvents();
  const TRecordedEvent* end = Find(TRecordedEvent::Terminate, 0, events);
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->Finished) << end->ErrorMessage;
  EXPECT_GE(calls, 2) << "the hook stays connected";
  EXPECT_TRUE(Log.Logged("Error occurs AudioHook event: thrown by AudioHook"));
}

// A video hook that throws leaves the picture as it was, even when it had
// painted over the bitmap before throwing.
TEST_F(EncoderHandlerExceptions, AVideoHookThatThrowsLeavesThePictureUnchanged) {
  TWatchdog watchdog(120);
  // Decodes the file with ffmpeg's md5 muxer and returns the printed line; it is empty when the
  // command cannot run or prints nothing.
  auto md5Of = [this](const std::string& name) {
    const std::string command = "ffmpeg -v error -i '" + Path(name) + "' -f md5 - 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    return out;
  };
  // Each call adds one task, so plain.nut is task 0 and hooked.nut is task 1; they share source
  // and settings and differ only in the hook flag.
  auto run = [&](const std::string& name, bool hooked) {
    engine::TInputOptions input;
    input.Options = "-f lavfi";
    const int index = Encoder.AddTask("testsrc2=size=64x48:rate=25:duration=0.4", &input);
    ASSERT_GE(index, 0) << Encoder.LastErrorText();
    engine::TOutputOptions output;
    // Raw video in nut keeps the pixels as they are, so equal hashes mean equal pictures.
    output.Options = "-c:v rawvideo -pix_fmt yuv420p -f nut";
    output.VideoOutputHook = hooked;
    ASSERT_GE(Encoder.SetOutput(index, Path(name), &output), 0) << Encoder.LastErrorText();
  };
  run("plain.nut", false);
  run("hooked.nut", true);
  // Installed before StartTask: zeroes the first scan line of the bitmap and then throws, so the
  // test shows that the painting is discarded.
  Encoder.SetOnVideoOutputHook([](TObject*, engine::PHookInfo info) {
    std::memset(info->Bitmap->ScanLine(0), 0, static_cast<size_t>(info->Bitmap->BytesPerLine()));
    throw std::runtime_error("after painting");
  });
  // With one task at a time, the unhooked task runs first and then the hooked one.
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  EXPECT_TRUE(Log.Logged("Error occurs VideoHook event: after painting"));
  const std::string plain = md5Of("plain.nut");
  EXPECT_FALSE(plain.empty());
  EXPECT_EQ(md5Of("hooked.nut"), plain);
}

}  // namespace
