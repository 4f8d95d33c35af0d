// Building the encoder's task list: loading the libraries, adding a task
// with its input (and more inputs), giving it outputs, removing and clearing
// tasks.
#include <exception>
#include <memory>

#include "encoder/ffmpeg_list.h"
#include "encoder/ffmpeg_task.h"
#include "encoder/file_option_context.h"
#include "encoder/hook_names.h"
#include "engine/encoder.h"
#include "engine/exceptions.h"
#include "engine/loader.h"
#include "util/format.h"

namespace engine {

namespace {

// The task's own text, then the exception's, each once.
std::string JoinErrorTexts(const std::string& taskText, const std::string& message) {
  // When the task gave no text, or the same text as the exception, only the exception's message is
  // kept: a task text "open failed" and a message "open failed" give "open failed" once; two
  // different texts are joined by CRLF.
  if (taskText.empty() || taskText == message) return message;
  if (message.empty()) return taskText;
  return taskText + "\r\n" + message;
}

// The receivers a failed output open must not leave connected.
struct THookReceivers {
  // Taken before SetOutput connects anything, so the six receivers and the hook bits-per-pixel can
  // be put back exactly as they were.
  explicit THookReceivers(const TFFmpeg& task)
      : VideoInput(task.VideoInputHook),
        VideoOutput(task.VideoOutputHook),
        FrameInput(task.FrameInputHook),
        FrameOutput(task.FrameOutputHook),
        AudioInput(task.AudioInputHookReceiver),
        AudioOutput(task.AudioOutputHookReceiver),
        BitsPixel(task.HookBitsPixel()) {}

  // Writes back every saved value, empty receivers included, so any hook ConnectHooks set for the
  // failed output is dropped again.
  void Restore(TFFmpeg& task) const {
    task.VideoInputHook = VideoInput;
    task.VideoOutputHook = VideoOutput;
    task.FrameInputHook = FrameInput;
    task.FrameOutputHook = FrameOutput;
    task.AudioInputHookReceiver = AudioInput;
    task.AudioOutputHookReceiver = AudioOutput;
    task.SetHookBitsPixel(BitsPixel);
  }

  TVideoHookReceiver VideoInput;
  TVideoHookReceiver VideoOutput;
  TFrameHookReceiver FrameInput;
  TFrameHookReceiver FrameOutput;
  TAudioHookReceiver AudioInput;
  TAudioHookReceiver AudioOutput;
  int BitsPixel;
};

}  // namespace

// AddTask refuses to build a task unless this reports the encoder's library set as loaded.
bool TCustomEncoder::LibrariesLoaded() const { return FFLoader().LibsLoaded(EncoderLibs); }

// On failure the loader's text becomes FLastErrorText; success leaves any earlier FLastErrorText
// in place.
bool TCustomEncoder::LoadLibraries(const std::string& libraryPath) {
  std::string errorText;
  if (!LoadEncoderLibraries(libraryPath, this, errorText)) {
    FLastErrorText = errorText;
    return false;
  }
  return true;
}

int TCustomEncoder::TasksCount() const { return FTasks->Count(); }

TFFmpeg* TCustomEncoder::GetTask(int taskIndex) const { return FTasks->Get(taskIndex); }

// The record is always filled: a released task, a negative index or an output the task does not
// report all give the default options.
void TCustomEncoder::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const {
  const std::shared_ptr<TFFmpeg> task = FTasks->Ref(taskIndex);
  if (!task || outputIndex < 0 || !task->GetOutputOptions(static_cast<size_t>(outputIndex), options))
    InitOutputOptions(options);
}

// Returns the new task's list index; a negative result from opening the input, or -1 after an
// exception, and the task is then not added to the list.
int TCustomEncoder::AddTask(const std::string& fileName, PInputOptions options) {
  if (!LibrariesLoaded()) throw Exception("FFmpeg libraries not loaded.");
  CheckNotWorking("AddTask");

  auto task = std::make_shared<TFFmpeg>(this);
  // Both intervals are scaled by 1000 for the task, e.g. a preview interval of 500 becomes 500000.
  task->PreviewInterval = int64_t(FPreviewInterval) * 1000;
  task->ProgressInterval = int64_t(FProgressInterval) * 1000;
  try {
    task->BuildOptionTable();
    // Connected before the input is opened, so this handler is already in place during that open.
    task->OnBeforeFindStreamInfo = [this](TCustomFFmpegOpt* opening, AVFormatContext* formatContext) {
      DoBeforeFindStreamInfo(static_cast<TFFmpeg*>(opening), formatContext);
    };
    task->PreviewBitmapReceiver = [this](TCustomFFmpeg* running, TBitmap* bitmap, int frameNumber, int64_t pts) {
      DoPreviewBitmap(static_cast<TFFmpeg*>(running), bitmap, frameNumber, pts);
    };

    task->PreviewAudio = bool(FPreviewAudio);
    // Bit 1 asks for the video preview and bit 2 for the bitmap preview; with both on, the flags
    // are 3.
    task->SetPreviewFlags((FPreviewVideo ? 1 : 0) | (FPreviewBitmap ? 2 : 0));
    task->LastErrorText.clear();
    task->StrictOptions = FStrictOptions;
    task->ReadTimeout = ReadTimeout();
    task->WriteTimeout = WriteTimeout();

    // On a negative result FLastErrorText already holds the task's text and the task never reaches
    // the list.
    const int result = OpenTaskInput(*task, fileName, options);
    if (result < 0) return result;

    // The progress and terminate receivers are connected only once the first input has opened; the
    // bit rate is narrowed from double to float for the record.
    task->OnProgressReceiver = [this](TCustomFFmpeg* running, int fileIndex, int currentFrame, int currentFps,
                                      float quality, double bitRate, int64_t currentSize, int64_t currentDuration,
                                      int64_t totalDuration) {
      TProgressInfo values;
      values.FileIndex = fileIndex;
      values.CurrentFrame = currentFrame;
      values.CurrentFPS = currentFps;
      values.Quality = quality;
      values.BitRate = static_cast<float>(bitRate);
      values.CurrentSize = currentSize;
      values.CurrentDuration = currentDuration;
      values.TotalDuration = totalDuration;
      DoProgress(static_cast<TFFmpeg*>(running), values);
    };
    task->TerminateReceiver = [this](TFFmpeg* ended) { DoTerminate(ended); };
    return FTasks->Add(std::move(task));
  } catch (const std::exception& e) {
    FLastErrorText = e.what();
    return -1;
  }
}

// The new input's index is the current input count, e.g. 1 for a task that already has one input.
// Its options are stored under that index before the open and reset if the open fails. An empty
// FileName in the caller's record is overwritten with fileName.
int TCustomEncoder::OpenTaskInput(TFFmpeg& task, const std::string& fileName, PInputOptions options) {
  const size_t inputIndex = task.InputFiles.size();
  std::string optionsText;
  std::string presets;
  if (options != nullptr) {
    if (options->FileName.empty()) options->FileName = fileName;
    task.StoreInputOptions(inputIndex, *options);
    optionsText = options->Options;
    presets = options->Presets;
  } else {
    task.ResetInputOptions(inputIndex);
  }

  int result;
  {
    TFileOptionContext context(task);
    result = task.OpenInputFile(context.Get(), optionsText, fileName, presets);
  }
  if (result < 0) {
    FLastErrorText = task.LastErrorText;
    task.ResetInputOptions(inputIndex);
    return result;
  }
  return static_cast<int>(inputIndex);
}

// A released slot gives -1 with a message rather than an exception; CheckNotWorking runs first, so
// this is refused while the encoder is working.
int TCustomEncoder::AddInput(int taskIndex, const std::string& fileName, PInputOptions options) {
  CheckNotWorking("AddInput");
  const std::shared_ptr<TFFmpeg> task = FTasks->Ref(taskIndex);
  if (!task) {
    FLastErrorText = Format("The task #%d had been released.", taskIndex);
    return -1;
  }
  try {
    task->LastErrorText.clear();
    task->StrictOptions = FStrictOptions;
    task->ReadTimeout = ReadTimeout();
    task->WriteTimeout = WriteTimeout();
    return OpenTaskInput(*task, fileName, options);
  } catch (const std::exception& e) {
    // The task's own error text and the exception's message are both kept, each once.
    FLastErrorText = JoinErrorTexts(task->LastErrorText, e.what());
    // Clears the options at the current input count.
    task->ResetInputOptions(task->InputFiles.size());
    return -1;
  }
}

// Sets only the receivers the options ask for; a hook not asked for keeps whatever receiver the
// task already had, e.g. one connected for an earlier output. Each receiver forwards to the
// matching Do method with hkInput or hkOutput.
void TCustomEncoder::ConnectHooks(TFFmpeg& task, const TOutputOptions& options) {
  if (options.AudioInputHook)
    task.AudioInputHookReceiver = [this](TCustomFFmpeg* running, int64_t pts, AVFrame* frame, int size,
                                         int sampleRate, int channels, AVSampleFormat sampleFormat) {
      DoAudioHook(hkInput, static_cast<TFFmpeg*>(running), pts, frame, size, sampleRate, channels, sampleFormat);
    };
  if (options.AudioOutputHook)
    task.AudioOutputHookReceiver = [this](TCustomFFmpeg* running, int64_t pts, AVFrame* frame, int size,
                                          int sampleRate, int channels, AVSampleFormat sampleFormat) {
      DoAudioHook(hkOutput, static_cast<TFFmpeg*>(running), pts, frame, size, sampleRate, channels, sampleFormat);
    };
  if (options.VideoInputHook)
    task.VideoInputHook = [this](TCustomFFmpeg* running, TBitmap* bitmap, int64_t pts, int frameNumber,
                                 bool& updateFrame, bool& stopHook) {
      DoVideoInputHook(static_cast<TFFmpeg*>(running), bitmap, pts, frameNumber, updateFrame, stopHook);
    };
  if (options.VideoOutputHook)
    task.VideoOutputHook = [this](TCustomFFmpeg* running, TBitmap* bitmap, int64_t pts, int frameNumber,
                                  bool& updateFrame, bool& stopHook) {
      DoVideoOutputHook(static_cast<TFFmpeg*>(running), bitmap, pts, frameNumber, updateFrame, stopHook);
    };
  if (options.FrameInputHook)
    task.FrameInputHook = [this](TCustomFFmpeg* running, AVFrame* frame, int frameNumber, int pixFmt, int width,
                                 int height, int64_t pts) {
      DoFrameInputHook(static_cast<TFFmpeg*>(running), frame, frameNumber, pixFmt, width, height, pts);
    };
  if (options.FrameOutputHook)
    task.FrameOutputHook = [this](TCustomFFmpeg* running, AVFrame* frame, int frameNumber, int pixFmt, int width,
                                  int height, int64_t pts) {
      DoFrameOutputHook(static_cast<TFFmpeg*>(running), frame, frameNumber, pixFmt, width, height, pts);
    };
}

// Returns the result of OpenOutputFile, not the output index. The output's options are stored
// under the current output count, and on a negative result or an exception they are reset and the
// hook receivers saved beforehand are restored.
int TCustomEncoder::SetOutput(int taskIndex, const std::string& fileName, POutputOptions options) {
  CheckNotWorking("SetOutput");
  const std::shared_ptr<TFFmpeg> task = FTasks->Ref(taskIndex);
  if (!task) {
    FLastErrorText = Format("The task #%d had been released.", taskIndex);
    return -1;
  }

  const size_t outputIndex = task->OutputFiles.size();
  const THookReceivers before(*task);
  try {
    task->LastErrorText.clear();
    task->StrictOptions = FStrictOptions;
    task->ReadTimeout = ReadTimeout();
    task->WriteTimeout = WriteTimeout();

    std::string optionsText;
    std::string presets;
    if (options != nullptr) {
      if (options->FileName.empty()) options->FileName = fileName;
      task->StoreOutputOptions(outputIndex, *options);
      ConnectHooks(*task, *options);
      task->SetHookBitsPixel(options->BitsPixel);
      optionsText = options->Options;
      presets = options->Presets;
    } else {
      task->ResetOutputOptions(outputIndex);
    }

    int result;
    {
      TFileOptionContext context(*task);
      // The options text goes through NormaliseHookNames before the open, while any presets are
      // passed on unchanged.
      result = task->OpenOutputFile(context.Get(), NormaliseHookNames(optionsText), fileName, presets);
    }
    if (result < 0) {
      FLastErrorText = task->LastErrorText;
      task->ResetOutputOptions(outputIndex);
      // The hooks asked for belong to this output only: the task goes on
      // as it was.
      before.Restore(*task);
    }
    return result;
  } catch (const std::exception& e) {
    FLastErrorText = JoinErrorTexts(task->LastErrorText, e.what());
    task->ResetOutputOptions(outputIndex);
    before.Restore(*task);
    return -1;
  }
}

void TCustomEncoder::RemoveTask(int taskIndex) {
  CheckNotWorking("RemoveTask");
  FTasks->Delete(taskIndex);
}

void TCustomEncoder::ClearTasks() {
  // Allowed during a run only once FAllTerminated is set, i.e. after the final notice has been
  // decided.
  if (FWorking && !FAllTerminated) throw Exception("Cannot ClearTasks while working.");
  FTasks->Clear();
  FLastErrorText.clear();
  {
    std::lock_guard<std::mutex> guard(FStateLock);
    FFinishedCount = 0;
    FPendingCount = 0;
    FExpectedCount = 0;
    // FNextTask is left at -1 here, while StartTask sets it back to 0.
    FNextTask = -1;
    // A new generation keeps terminate deliveries still pending from the old list from freeing
    // slots in the new one, since DeliverTerminate frees a slot only when its generation still
    // matches.
    ++FGeneration;
    FAllTerminated = false;
    FThreaded = false;
    FWorking = false;
    FPaused = false;
  }
  // Joins only delivery threads that are already done; threads still delivering are not waited
  // for.
  ReapTerminateThreads(false);
}

}  // namespace engine
