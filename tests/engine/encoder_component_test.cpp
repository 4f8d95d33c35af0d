// The encoder component's task list and settings: adding tasks and outputs
// and their failures, the stored options, hook names and depths, the
// intervals and time-outs given to tasks, and the hooks as the application
// sees them.
#include <sys/resource.h>

#include <fstream>
#include <iterator>

#include "encoder/ffmpeg_task.h"
#include "encoder_fixture.h"
#include "engine/bitmap.h"
#include "engine/decoder.h"
#include "engine/exceptions.h"
#include "engine/loader.h"

namespace {

using engine::TObject;

class EncoderComponent : public TEncoderFixture {
protected:
  // Reads the whole file as bytes; a file that cannot be opened gives an empty vector, so a size
  // check afterwards also catches a missing output.
  std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// Intervals are kept here in milliseconds (100 and 500) and reach tasks multiplied by 1000, as the
// interval test shows; the time-outs reach tasks unchanged.
TEST_F(EncoderComponent, StartsIdleWithItsDefaults) {
  EXPECT_FALSE(Encoder.Working());
  EXPECT_EQ(Encoder.TasksCount(), 0);
  EXPECT_EQ(Encoder.PreviewInterval(), 100);
  EXPECT_EQ(Encoder.ProgressInterval(), 500);
  EXPECT_EQ(Encoder.ThreadPriority(), engine::tpNormal);
  EXPECT_TRUE(Encoder.TriggerEventInMainThread());
  EXPECT_TRUE(Encoder.StrictOptions());
  EXPECT_FALSE(Encoder.FreeTaskOnTerminate());
  EXPECT_FALSE(Encoder.PreviewAudio());
  EXPECT_FALSE(Encoder.PreviewVideo());
  EXPECT_FALSE(Encoder.PreviewBitmap());
  EXPECT_EQ(Encoder.ReadTimeout(), 30000);
  EXPECT_EQ(Encoder.WriteTimeout(), 30000);
  EXPECT_STREQ(Encoder.Version(), "7.6");
  EXPECT_NE(Encoder.Decoder(), nullptr);
  EXPECT_TRUE(Encoder.LibrariesLoaded());
  // An index with no task returns null rather than raising.
  EXPECT_EQ(Encoder.GetTask(0), nullptr);
}

// The initialisers reset records in place: all three input texts are emptied, and the output's
// name and hook flags are cleared while BitsPixel goes back to 32.
TEST_F(EncoderComponent, RecordInitialisersClearTextsAndSetDefaults) {
  engine::TInputOptions input{"a", "b", "c"};
  engine::InitInputOptions(input);
  // Concatenating the three texts checks all of them at once: the sum is empty only if each one
  // is.
  EXPECT_EQ(input.FileName + input.Options + input.Presets, "");
  engine::TOutputOptions output;
  output.FileName = "x";
  output.VideoInputHook = output.AudioOutputHook = output.FrameOutputHook = true;
  output.BitsPixel = 8;
  engine::InitOutputOptions(output);
  EXPECT_EQ(output.FileName, "");
  EXPECT_FALSE(output.VideoInputHook || output.AudioOutputHook || output.FrameOutputHook);
  EXPECT_EQ(output.BitsPixel, 32);
}

// With the encoder libraries unloaded, AddTask raises an engine::Exception with this exact text
// instead of returning an error code.
TEST_F(EncoderComponent, AddTaskWithoutLoadedLibrariesRaises) {
  engine::FFLoader().UnloadLibs(engine::EncoderLibs);
  ASSERT_FALSE(Encoder.LibrariesLoaded());
  try {
    Encoder.AddTask("whatever");
    ADD_FAILURE() << "no exception";
  } catch (const engine::Exception& e) {
    EXPECT_STREQ(e.what(), "FFmpeg libraries not loaded.");
  }
  // LoadLibraries("") must succeed before tasks can be added again; the next task then gets index
  // 0, so the raising call left no slot behind.
  ASSERT_TRUE(Encoder.LoadLibraries(""));
  EXPECT_EQ(AddGeneratedTask(0.4), 0);
}

// A missing input gives a negative code, the system's reason in LastErrorText and no task slot.
TEST_F(EncoderComponent, AFailedInputGivesItsCodeAndReasonAndNoTask) {
  const int result = Encoder.AddTask(Path("missing.mp4"));
  EXPECT_LT(result, 0);
  EXPECT_NE(Encoder.LastErrorText().find("No such file or directory"), std::string::npos) << Encoder.LastErrorText();
  EXPECT_EQ(Encoder.TasksCount(), 0);
}

// AddTask and SetOutput write the name they were given back into the options record, so the
// caller's record afterwards describes what was stored.
TEST_F(EncoderComponent, StoredOptionsGetTheFileNameAndFailedOutputsAreReset) {
  engine::TInputOptions input;
  input.Options = "-f lavfi";
  const std::string source = "testsrc2=size=160x120:rate=25:duration=0.4";
  ASSERT_EQ(Encoder.AddTask(source, &input), 0);
  EXPECT_EQ(input.FileName, source);

  engine::TOutputOptions good;
  good.Options = "-c:v mpeg4";
  good.FrameInputHook = true;
  ASSERT_EQ(Encoder.SetOutput(0, Path("a.mp4"), &good), 0) << Encoder.LastErrorText();
  EXPECT_EQ(good.FileName, Path("a.mp4"));

  engine::TOutputOptions bad;
  bad.Options = "-c:v nosuchencoder";
  bad.VideoOutputHook = true;
  // The unknown encoder fails this second output; its reason names the encoder, and the task must
  // keep only its first output.
  EXPECT_LT(Encoder.SetOutput(0, Path("b.mp4"), &bad), 0);
  EXPECT_NE(Encoder.LastErrorText().find("nosuchencoder"), std::string::npos) << Encoder.LastErrorText();

  engine::TOutputOptions stored;
  Encoder.GetOutputOptions(0, 0, stored);
  EXPECT_EQ(stored.FileName, Path("a.mp4"));
  EXPECT_EQ(stored.Options, "-c:v mpeg4");
  EXPECT_TRUE(stored.FrameInputHook);
  // The same record is reused after slot 0 filled it; an empty name here shows the call resets the
  // record for a slot with no output rather than leaving slot 0's values in it.
  Encoder.GetOutputOptions(0, 1, stored);
  EXPECT_EQ(stored.FileName, "");
  EXPECT_FALSE(stored.VideoOutputHook);
  // A task index with no task also leaves the record at its defaults, BitsPixel 32 as
  // InitOutputOptions sets it.
  Encoder.GetOutputOptions(7, 0, stored);
  EXPECT_EQ(stored.BitsPixel, 32);

  // The task keeps its input and first output; the failed one left nothing.
  engine::TFFmpeg* task = Encoder.GetTask(0);
  // The failed output added no file and did not switch on its VideoOutputHook on the task.
  EXPECT_EQ(task->OutputFiles.size(), 1u);
  EXPECT_TRUE(task->FrameInputHook);
  EXPECT_FALSE(task->VideoOutputHook);
}

// A second input (a subtitle file, another film's sound): its streams are
// mapped by its index; a failed one leaves the task as it was.
TEST_F(EncoderComponent, AddInputGivesTheTaskAnotherInputItsOutputsMap) {
  TWatchdog watchdog(240);
  engine::TInputOptions picture;
  picture.Options = "-f lavfi";
  ASSERT_EQ(Encoder.AddTask("testsrc2=size=160x120:rate=25:duration=0.4", &picture), 0);
  // A failed second input leaves the task with its one input; an index with no task gives exactly
  // -1 and a text naming that index.
  EXPECT_LT(Encoder.AddInput(0, Path("missing.srt")), 0);
  EXPECT_NE(Encoder.LastErrorText().find("No such file or directory"), std::string::npos) << Encoder.LastErrorText();
  EXPECT_EQ(Encoder.GetTask(0)->InputFiles.size(), 1u);
  EXPECT_EQ(Encoder.AddInput(3, Path("missing.srt")), -1);
  EXPECT_EQ(Encoder.LastErrorText(), "The task #3 had been released.");

  engine::TInputOptions sound;
  sound.Options = "-f lavfi";
  // The second input gets index 1, the number the "-map 1:a" below uses to take its sound.
  ASSERT_EQ(Encoder.AddInput(0, "sine=frequency=440:sample_rate=8000:duration=0.4", &sound), 1)
      << Encoder.LastErrorText();
  EXPECT_EQ(sound.FileName, "sine=frequency=440:sample_rate=8000:duration=0.4");
  engine::TOutputOptions output;
  output.Options = "-map 0:v -map 1:a -c:v rawvideo -pix_fmt gray -c:a pcm_s16le";
  ASSERT_EQ(Encoder.SetOutput(0, Path("both.nut"), &output), 0) << Encoder.LastErrorText();
  engine::TFFmpeg* task = Encoder.GetTask(0);
  // One stream from each input: the picture first, then the sound taken from input 1.
  ASSERT_EQ(task->OutputStreams.size(), 2u);
  EXPECT_EQ(task->OutputStreams[1]->St->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  // 10 grey pictures and 0.4 s of 16-bit sound at 8 kHz, with the file's own overhead.
  EXPECT_GT(ReadFile(Path("both.nut")).size(), size_t(160 * 120 * 10 + 3200 * 2));
}

TEST_F(EncoderComponent, SetOutputOnAFreedSlotNamesTheTask) {
  EXPECT_EQ(Encoder.SetOutput(5, Path("x.mp4")), -1);
  EXPECT_EQ(Encoder.LastErrorText(), "The task #5 had been released.");
}

// Removing index 1 moves the old third task into slot 1 and renumbers its TaskIndex to match; an
// index past the end changes nothing.
TEST_F(EncoderComponent, RemoveTaskMovesTheFollowingTasksDown) {
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  ASSERT_EQ(AddGeneratedTask(0.4), 2);
  engine::TFFmpeg* third = Encoder.GetTask(2);
  Encoder.RemoveTask(1);
  EXPECT_EQ(Encoder.TasksCount(), 2);
  EXPECT_EQ(Encoder.GetTask(1), third);
  EXPECT_EQ(third->TaskIndex, 1);
  Encoder.RemoveTask(9);  // nothing there
  EXPECT_EQ(Encoder.TasksCount(), 2);
  Encoder.ClearTasks();
  EXPECT_EQ(Encoder.TasksCount(), 0);
}

// Hook switches in the option string are accepted in lower or upper case, and the output is still
// added as a single file.
TEST_F(EncoderComponent, LowerCaseHookNamesAreAccepted) {
  engine::TOutputOptions options;
  options.VideoInputHook = true;
  options.FrameOutputHook = true;
  ASSERT_EQ(AddGeneratedTask(0.4, "-videoinputhook -c:v mpeg4 -FRAMEOUTPUTHOOK -f null", false, &options), 0);
  EXPECT_EQ(Encoder.GetTask(0)->OutputFiles.size(), 1u);
  EXPECT_TRUE(Encoder.GetTask(0)->VideoInputHook);
  EXPECT_TRUE(Encoder.GetTask(0)->FrameOutputHook);
  EXPECT_FALSE(Encoder.GetTask(0)->VideoOutputHook);
}

// BitsPixel 12 is refused with this text, and the refused output leaves neither a file nor its
// hook flag on the task.
TEST_F(EncoderComponent, BitsPixelTwelveIsRefused) {
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  engine::TOutputOptions options;
  options.Options = "-c:v mpeg4 -f null";
  options.VideoOutputHook = true;
  options.BitsPixel = 12;
  EXPECT_EQ(Encoder.SetOutput(0, Path("second.out"), &options), -1);
  EXPECT_EQ(Encoder.LastErrorText(), "Invalid BitsPixel 12");
  EXPECT_EQ(Encoder.GetTask(0)->OutputFiles.size(), 1u);
  EXPECT_FALSE(Encoder.GetTask(0)->VideoOutputHook);
  // Each of 8, 15, 16, 24 and 32 is accepted and becomes the task's hook depth; the name is
  // cleared because SetOutput writes the path back into the reused record.
  for (int bits : {8, 15, 16, 24, 32}) {
    options.BitsPixel = bits;
    options.FileName.clear();
    EXPECT_GE(Encoder.SetOutput(0, Path("ok" + std::to_string(bits) + ".out"), &options), 0) << bits;
    EXPECT_EQ(Encoder.GetTask(0)->HookBitsPixel(), bits);
  }
}

// Intervals below 10 ms are raised to 10: setting 5 reads back as 10, and the tasks get 10 × 1000
// = 10000 µs.
TEST_F(EncoderComponent, IntervalsAreClampedAndGivenToTasksInMicroseconds) {
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  EXPECT_EQ(Encoder.GetTask(0)->ProgressInterval, 500000);
  EXPECT_EQ(Encoder.GetTask(0)->PreviewInterval, 100000);
  // A setting reaches tasks that already exist, and tasks added later start from it.
  Encoder.SetProgressInterval(5);
  Encoder.SetPreviewInterval(5);
  EXPECT_EQ(Encoder.ProgressInterval(), 10);
  EXPECT_EQ(Encoder.PreviewInterval(), 10);
  EXPECT_EQ(Encoder.GetTask(0)->ProgressInterval, 10000);
  EXPECT_EQ(Encoder.GetTask(0)->PreviewInterval, 10000);
  ASSERT_EQ(AddGeneratedTask(0.4), 1);
  EXPECT_EQ(Encoder.GetTask(1)->ProgressInterval, 10000);
  Encoder.SetProgressInterval(250);
  EXPECT_EQ(Encoder.GetTask(1)->ProgressInterval, 250000);
}

// A change made while a task runs is taken at the task's next report.
TEST_F(EncoderComponent, ARunningTaskTakesANewProgressIntervalAtItsNextReport) {
  TWatchdog watchdog(120);
  ASSERT_EQ(AddGeneratedTask(60, "-c:v mpeg4 -f null", true), 0);
  std::atomic<int> reports{0};
  Encoder.SetProgressInterval(10);
  Encoder.SetOnProgress([&](TObject*, engine::PProgressInfo) { ++reports; });
  Encoder.StartTask(1);
  // At least two reports at the 10 ms setting show that the short interval is in force before the
  // change.
  ASSERT_TRUE(PumpUntil([&] { return reports >= 2; }));
  // 30000 ms is far longer than the two one-second waits below, so any report in the second wait
  // would mean the new interval was not taken.
  Encoder.SetProgressInterval(30000);
  // At most the report that takes the new interval comes; then none for 30 s.
  PumpUntil([] { return false; }, std::chrono::seconds(1));
  const int taken = reports;
  PumpUntil([] { return false; }, std::chrono::seconds(1));
  EXPECT_EQ(reports, taken);
  Encoder.Stop(true);
  // The run has ended: its field can be read now.
  EXPECT_EQ(Encoder.GetTask(0)->ProgressInterval, 30000000);
}

// Time-outs pass to existing and later tasks as given, with no scaling.
TEST_F(EncoderComponent, TimeOutsAndOptionSettingsReachTheTasks) {
  ASSERT_EQ(AddGeneratedTask(0.4), 0);
  Encoder.SetReadTimeout(1234);
  Encoder.SetWriteTimeout(4321);
  EXPECT_EQ(Encoder.GetTask(0)->ReadTimeout, 1234);
  EXPECT_EQ(Encoder.GetTask(0)->WriteTimeout, 4321);
  // With strict options off, the unknown option "-nosuchoption" no longer fails the output, so the
  // second task is added at index 1.
  Encoder.SetStrictOptions(false);
  ASSERT_EQ(AddGeneratedTask(0.4, "-c:v mpeg4 -nosuchoption 1 -f null"), 1);
  EXPECT_EQ(Encoder.GetTask(1)->ReadTimeout, 1234);
  EXPECT_FALSE(Encoder.GetTask(1)->StrictOptions);
  Encoder.SetPreviewVideo(true);
  Encoder.SetPreviewBitmap(true);
  Encoder.SetPreviewAudio(true);
  // PreviewFlags drops from 3 to 2 when only video preview is switched off, so the preview
  // settings reach running tasks' flags at once.
  EXPECT_EQ(Encoder.GetTask(0)->PreviewFlags(), 3);
  EXPECT_TRUE(Encoder.GetTask(1)->PreviewAudio);
  Encoder.SetPreviewVideo(false);
  EXPECT_EQ(Encoder.GetTask(1)->PreviewFlags(), 2);
}

// Two tasks with a video input hook. The handler asks to stop the hook at the first picture, so
// each task calls it once.
TEST_F(EncoderComponent, AVideoHookThatStopsIsCalledOncePerTask) {
  TWatchdog watchdog(240);
  for (int i = 0; i < 2; ++i) {
    engine::TOutputOptions options;
    options.VideoInputHook = true;
    ASSERT_EQ(AddGeneratedTask(0.8, "-c:v mpeg4 -f null", false, &options), i);
  }
  std::mutex lock;
  std::vector<int> calls;
  // The handler may be called from the two tasks' workers, so its record is guarded by a mutex and
  // sorted before comparing, since the order between tasks is not fixed.
  Encoder.SetOnVideoInputHook([&](TObject*, engine::PHookInfo info) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(info->TaskIndex);
    EXPECT_EQ(info->FrameNumber, 1);
    EXPECT_TRUE(info->UpdateFrame);
    ASSERT_NE(info->Bitmap, nullptr);
    EXPECT_EQ(info->Bitmap->Width(), 160);
    info->UpdateFrame = false;
    info->StopHook = true;
  });
  Encoder.StartTask(2);
  ASSERT_TRUE(WaitFinal());
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

// Two tasks encode the same generated pictures to raw RGB. Only the second runs a video output
// hook that inverts every byte, so the two files should sum to 255 byte for byte.
TEST_F(EncoderComponent, AnInvertingOutputHookChangesTheEncodedPictures) {
  TWatchdog watchdog(240);
  const std::string raw = "-c:v rawvideo -pix_fmt rgb24 -f rawvideo";
  engine::TInputOptions input;
  input.Options = "-f lavfi";
  const std::string source = "testsrc2=size=160x120:rate=25:duration=0.4";
  ASSERT_EQ(Encoder.AddTask(source, &input), 0);
  engine::TOutputOptions plain;
  plain.Options = raw;
  ASSERT_EQ(Encoder.SetOutput(0, Path("plain.rgb"), &plain), 0) << Encoder.LastErrorText();
  // AddTask wrote the source name into the record, so it is rebuilt before the second task.
  input = engine::TInputOptions();
  input.Options = "-f lavfi";
  ASSERT_EQ(Encoder.AddTask(source, &input), 1);
  engine::TOutputOptions hooked;
  hooked.Options = raw;
  hooked.VideoOutputHook = true;
  // With 24 bits per pixel each bitmap row holds Width() × 3 bytes, the range the inverting loop
  // walks.
  hooked.BitsPixel = 24;
  ASSERT_EQ(Encoder.SetOutput(1, Path("inverted.rgb"), &hooked), 0) << Encoder.LastErrorText();

  std::atomic<int> calls{0};
  Encoder.SetOnVideoOutputHook([&](TObject*, engine::PHookInfo info) {
    engine::TBitmap& bitmap = *info->Bitmap;
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < bitmap.Width() * 3; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
    ++calls;
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  // 0.4 s at 25 pictures a second gives 10 hook calls.
  EXPECT_EQ(calls, 10);

  const std::vector<unsigned char> a = ReadFile(Path("plain.rgb"));
  const std::vector<unsigned char> b = ReadFile(Path("inverted.rgb"));
  // 160 × 120 pixels × 3 bytes × 10 pictures = 576000 bytes.
  ASSERT_EQ(a.size(), size_t(160 * 120 * 3 * 10));
  ASSERT_EQ(a.size(), b.size());
  size_t off = 0;
  // A difference of 1 is allowed, for rounding in the pixel format conversion.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) + int(b[i]) - 255) > 1) ++off;
  EXPECT_EQ(off, 0u);
}

// With tpLower, workers run at nice value 5 on Linux, while the calling thread keeps the process's
// value.
TEST_F(EncoderComponent, WorkersTakeTheThreadPriority) {
  TWatchdog watchdog(120);
  // A process already above 5 could not have its workers brought back to 5 without privilege, so
  // the check would be meaningless.
  if (getpriority(PRIO_PROCESS, 0) > 5) GTEST_SKIP() << "this process already runs below that priority";
  engine::TOutputOptions options;
  options.FrameOutputHook = true;
  ASSERT_EQ(AddGeneratedTask(0.4, "-c:v mpeg4 -f null", false, &options), 0);
  Encoder.SetThreadPriority(engine::tpLower);
  // -100 lies outside the nice range of -20 to 19, so a value still at -100 shows the hook never
  // ran.
  std::atomic<int> nice{-100};
  Encoder.SetOnFrameOutputHook([&](TObject*, engine::PFrameHookInfo) {
    // The frame output hook runs on the worker, so this reads the worker thread's own nice value.
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(engine::CurrentThreadId()));
  });
  Encoder.StartTask(1);
  ASSERT_TRUE(WaitFinal());
  EXPECT_EQ(nice, 5);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(engine::CurrentThreadId())), getpriority(PRIO_PROCESS, 0));
}

TEST_F(EncoderComponent, DestroyingTheEncoderStopsARunningTask) {
  TWatchdog watchdog(120);
  auto encoder = std::make_unique<engine::TFFEncoder>();
  engine::TInputOptions input;
  // -re reads the generated input at its own frame rate, so the 60 s task is still running when
  // the encoder is destroyed.
  input.Options = "-re -f lavfi";
  ASSERT_EQ(encoder->AddTask("testsrc2=size=160x120:rate=25:duration=60", &input), 0);
  engine::TOutputOptions output;
  output.Options = "-c:v mpeg4";
  ASSERT_EQ(encoder->SetOutput(0, Path("stopped.mp4"), &output), 0);
  std::atomic<int> terminates{0};
  encoder->SetOnTerminate([&](TObject*, const engine::TTerminateInfo&) { ++terminates; });
  encoder->StartTask(1);
  ASSERT_TRUE(PumpUntil([&] { return encoder->GetTask(0)->Running(); }));
  // The wait lets some pictures be written before the encoder is destroyed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  encoder.reset();
  // Handlers are gone before the tasks: nothing reached the application.
  EXPECT_EQ(terminates, 0);
  // The stopped run wrote its trailer: the file is complete.
  const std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + Path("stopped.mp4") + "'";
  // ffprobe exits with 0 only if it could read the file's duration.
  EXPECT_EQ(std::system((probe + " > /dev/null").c_str()), 0);
}

}  // namespace
