#pragma once
// The encoder component: the engine's entry point for transcoding. A client
// loads the media libraries through it, adds tasks (one opened input each)
// and gives them outputs, starts them on worker threads or on the calling
// thread, pauses, resumes or stops them, and receives events: a start and a
// terminate notice per task, then one final notice (task index -1),
// progress, hooks on decoded and to-be-encoded frames, preview bitmaps.
//
// Operations belong to the main thread (see engine/main_thread.h for how a
// GUI serves the calls the engine makes there).
//
// Where each event and hook runs ("main thread" means through
// engine::Synchronize: the raising thread blocks until the handler has run
// on the main thread; with TriggerEventInMainThread off the handler runs on
// the raising thread instead):
// - OnStart: on the thread that starts the task, without a lock. For the
//   tasks StartTask starts itself that is the caller of StartTask; in
//   threaded mode the second and later tasks are started when an earlier
//   one ends, so their OnStart runs on the worker of the task that just
//   terminated. StartTask(0): the calling thread.
// - OnProgress, OnPreviewBitmap: raised by the worker running the task (the
//   caller of StartTask(0)); main thread. One lock per kind keeps handlers
//   of parallel tasks apart.
// - OnBeforeFindStreamInfo: raised while AddTask opens the input, on the
//   thread calling AddTask; main thread. Sender is the task object.
// - OnTerminate: a task's notice and the final notice are raised by a
//   short-lived delivery thread of the encoder; main thread. With
//   StartTask(0) they are raised directly on the calling thread once the
//   task's run has returned. A task stopped before it ran gets its notice
//   from a delivery thread in either mode.
// - OnVideoInputHook/OnVideoOutputHook, OnFrameInputHook/OnFrameOutputHook,
//   OnAudioInputHook/OnAudioOutputHook: always on the thread running the
//   task (never synchronised), under the lock of their kind; handlers must
//   not touch user-interface objects except through their own
//   synchronisation.
// Handlers may call Stop(true) on the main thread; a handler that waits there
// keeps serving the main-thread calls of other tasks.
//
// An exception thrown by any handler is caught where the engine called it,
// logged at llError as "Error occurs <event> event: <message>" (event being
// Start, Progress, PreviewBitmap, BeforeFindStreamInfo, Terminate, VideoHook,
// FrameHook or AudioHook), and the run goes on; after a video hook that threw,
// the picture is left unchanged (a frame hook works on the picture itself, so
// what it changed before throwing stays).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "engine/base_component.h"
#include "engine/encoder_records.h"

struct AVFormatContext;

namespace engine {

class TBitmap;
class TFFDecoder;
class TFFmpeg;
class TFFmpegList;
class TNotificationLock;

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TStartEvent = std::function<void(TObject* sender, int taskIndex)>;
using TProgressEvent = std::function<void(TObject* sender, PProgressInfo progressInfo)>;
using TTerminateEvent = std::function<void(TObject* sender, const TTerminateInfo& terminateInfo)>;
using TPreviewBitmapEvent = std::function<void(TObject* sender, const TPreviewInfo& previewInfo)>;
using TVideoHookEvent = std::function<void(TObject* sender, PHookInfo hookInfo)>;
using TFrameHookEvent = std::function<void(TObject* sender, PFrameHookInfo hookInfo)>;
using TAudioHookEvent =
    std::function<void(TObject* sender, int taskIndex, const int64_t pts, AVFrame* frame, int size, int sampleRate,
                       int channels, AVSampleFormat sampleFormat)>;
// Sender is the task object opening the input.
using TBeforeFindStreamInfoEvent = std::function<void(TObject* sender, AVFormatContext* formatContext)>;

class TCustomEncoder : public TFFBaseComponent {
public:
  explicit TCustomEncoder(TFFBaseComponent* owner = nullptr);
  // Clears the handlers, then stops and frees every task.
  ~TCustomEncoder() override;
  TCustomEncoder(const TCustomEncoder&) = delete;
  TCustomEncoder& operator=(const TCustomEncoder&) = delete;

  const char* ClassName() const override { return "TCustomEncoder"; }

  // --- tasks (main thread) ----------------------------------------------------
  // A new task with one opened input: its index, or a negative code with
  // LastErrorText. Throws Exception without loaded libraries or while working.
  int AddTask(const std::string& fileName, PInputOptions options = nullptr);
  // One more opened input for the task (a subtitle file, a second sound):
  // its index within the task ("-map 1:s:0" names the first added), or a
  // negative code with LastErrorText; the task stays as it was then. Outputs
  // given later may map its streams. Throws Exception while working.
  int AddInput(int taskIndex, const std::string& fileName, PInputOptions options = nullptr);
  // An opened output for the task: its index within the task, or a negative
  // code with LastErrorText. Throws Exception while working.
  int SetOutput(int taskIndex, const std::string& fileName, POutputOptions options = nullptr);
  // Frees the task and deletes its slot (later tasks move down by one).
  void RemoveTask(int taskIndex);
  // Frees every task and returns to the idle state.
  void ClearTasks();
  int TasksCount() const;
  // nullptr for a freed slot or an index out of range.
  TFFmpeg* GetTask(int taskIndex) const;
  // The options stored for that output; an initialised record when none are.
  void GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const;

  bool LibrariesLoaded() const;
  bool LoadLibraries(const std::string& libraryPath);

  // --- run control (main thread) ----------------------------------------------
  // parallel > 0: up to that many tasks on worker threads at once, returning
  // at once; otherwise every task on the calling thread, returning after the
  // final notice.
  void StartTask(int parallel);
  void Pause();
  void Resume();
  // Nothing more starts; running tasks are asked to stop, tasks that never
  // ran get their terminate notice. wait: until they have ended (main-thread
  // calls keep being served meanwhile).
  void Stop(bool wait);
  // Stops one task and returns at once; the others go on. A running task is
  // asked to stop; one still waiting its turn ends without running (its
  // notice comes then, neither finished nor failed). Nothing for a task that
  // ended or a freed slot.
  void StopTask(int taskIndex);

  // True from StartTask until ClearTasks.
  bool Working() const { return FWorking; }
  bool Paused() const { return FPaused; }
  // The final notice has been issued.
  bool AllTerminated() const { return FAllTerminated; }

  const std::string& LastErrorText() const { return FLastErrorText; }
  // Created and owned by the encoder, for the application's probing.
  TFFDecoder* Decoder() const { return FDecoder.get(); }
  bool StrictOptions() const { return FStrictOptions; }
  void SetStrictOptions(bool value) { FStrictOptions = value; }
  bool FreeTaskOnTerminate() const { return FFreeTaskOnTerminate; }
  void SetFreeTaskOnTerminate(bool value) { FFreeTaskOnTerminate = value; }
  // Also applied to every existing task.
  void SetReadTimeout(int milliseconds) override;
  void SetWriteTimeout(int milliseconds) override;

protected:
  // --- published by TFFEncoder ------------------------------------------------
  bool PreviewAudio() const { return FPreviewAudio; }
  void SetPreviewAudio(bool value);
  bool PreviewVideo() const { return FPreviewVideo; }
  void SetPreviewVideo(bool value);
  bool PreviewBitmap() const { return FPreviewBitmap; }
  void SetPreviewBitmap(bool value);
  // Milliseconds; 10 or less becomes 10. Tasks get it in microseconds.
  int PreviewInterval() const { return FPreviewInterval; }
  void SetPreviewInterval(int milliseconds);
  int ProgressInterval() const { return FProgressInterval; }
  void SetProgressInterval(int milliseconds);
  TThreadPriority ThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TThreadPriority value) { FThreadPriority = value; }
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool value) { FTriggerEventInMainThread = value; }

  TStartEvent OnStart() const;
  void SetOnStart(TStartEvent handler);
  TProgressEvent OnProgress() const;
  void SetOnProgress(TProgressEvent handler);
  TTerminateEvent OnTerminate() const;
  void SetOnTerminate(TTerminateEvent handler);
  TPreviewBitmapEvent OnPreviewBitmap() const;
  void SetOnPreviewBitmap(TPreviewBitmapEvent handler);
  TVideoHookEvent OnVideoInputHook() const;
  void SetOnVideoInputHook(TVideoHookEvent handler);
  TVideoHookEvent OnVideoOutputHook() const;
  void SetOnVideoOutputHook(TVideoHookEvent handler);
  TFrameHookEvent OnFrameInputHook() const;
  void SetOnFrameInputHook(TFrameHookEvent handler);
  TFrameHookEvent OnFrameOutputHook() const;
  void SetOnFrameOutputHook(TFrameHookEvent handler);
  TAudioHookEvent OnAudioInputHook() const;
  void SetOnAudioInputHook(TAudioHookEvent handler);
  TAudioHookEvent OnAudioOutputHook() const;
  void SetOnAudioOutputHook(TAudioHookEvent handler);
  TBeforeFindStreamInfoEvent OnBeforeFindStreamInfo() const;
  void SetOnBeforeFindStreamInfo(TBeforeFindStreamInfoEvent handler);

  // --- receivers: the only path from a task to the application ----------------
  virtual void DoVideoInputHook(TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber, bool& updateFrame,
                                bool& stopHook);
  virtual void DoVideoOutputHook(TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber, bool& updateFrame,
                                 bool& stopHook);
  virtual void DoFrameInputHook(TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt, int width, int height,
                                int64_t pts);
  virtual void DoFrameOutputHook(TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt, int width,
                                 int height, int64_t pts);
  virtual void DoPreviewBitmap(TFFmpeg* task, TBitmap* bitmap, int frameNumber, int64_t pts);
  virtual void DoProgress(TFFmpeg* task, const TProgressInfo& values);
  virtual void DoTerminate(TFFmpeg* task);

private:
  class TDoTerminateThread;
  enum THookKind { hkInput, hkOutput };

  void CheckNotWorking(const char* operation) const;
  // Opens fileName as the task's next input: the input's index or a
  // negative code (LastErrorText set).
  int OpenTaskInput(TFFmpeg& task, const std::string& fileName, PInputOptions options);
  void DoVideoHook(THookKind kind, TFFmpeg* task, TBitmap* bitmap, int64_t pts, int frameNumber,
                   bool& updateFrame, bool& stopHook);
  void DoFrameHook(THookKind kind, TFFmpeg* task, AVFrame* frame, int frameNumber, int pixFmt, int width,
                   int height, int64_t pts);
  void DoAudioHook(THookKind kind, TFFmpeg* task, int64_t pts, AVFrame* frame, int size, int sampleRate,
                   int channels, AVSampleFormat sampleFormat);
  void DoBeforeFindStreamInfo(TFFmpeg* task, AVFormatContext* formatContext);
  void ConnectHooks(TFFmpeg& task, const TOutputOptions& options);
  void ApplyPreviewFlags();

  // Run control (encoder_run_control.cpp, encoder_terminate.cpp).
  // Starts the next pending task; false when none is pending.
  bool StartNextTask();
  // Calls OnTerminate with record, on the main thread when asked to.
  void RaiseTerminate(const TTerminateInfo& record);
  // Hands a notice to a delivery thread; taskSerial: the task's (0 for the
  // final notice); waitFor: deliveries to wait for first.
  void SpawnTerminateThread(const TTerminateInfo& record, uint64_t taskSerial, uint64_t waitFor);
  // Runs on a delivery thread.
  void DeliverTerminate(const TTerminateInfo& record, uint64_t taskSerial, uint64_t waitFor, uint64_t generation);
  void FinalNoticeRecord(TTerminateInfo& record) const;
  void ReapTerminateThreads(bool all);

  // Settings.
  std::atomic<bool> FPreviewAudio{false};
  std::atomic<bool> FPreviewVideo{false};
  std::atomic<bool> FPreviewBitmap{false};
  std::atomic<int> FPreviewInterval{100};
  std::atomic<int> FProgressInterval{500};
  std::atomic<TThreadPriority> FThreadPriority{tpNormal};
  std::atomic<bool> FTriggerEventInMainThread{true};
  std::atomic<bool> FStrictOptions{true};
  std::atomic<bool> FFreeTaskOnTerminate{false};
  std::string FLastErrorText;
  std::unique_ptr<TFFDecoder> FDecoder;

  // Event handlers: set on the main thread, read where the events are raised.
  mutable std::mutex FEventsLock;
  TStartEvent FOnStart;
  TProgressEvent FOnProgress;
  TTerminateEvent FOnTerminate;
  TPreviewBitmapEvent FOnPreviewBitmap;
  TVideoHookEvent FOnVideoInputHook;
  TVideoHookEvent FOnVideoOutputHook;
  TFrameHookEvent FOnFrameInputHook;
  TFrameHookEvent FOnFrameOutputHook;
  TAudioHookEvent FOnAudioInputHook;
  TAudioHookEvent FOnAudioOutputHook;
  TBeforeFindStreamInfoEvent FOnBeforeFindStreamInfo;

  // One lock per notification kind, guarding that kind's shared record and
  // keeping its handlers from running at the same time.
  std::unique_ptr<TNotificationLock> FAudioHookLock;
  std::unique_ptr<TNotificationLock> FPreviewLock;
  std::unique_ptr<TNotificationLock> FProgressLock;
  std::unique_ptr<TNotificationLock> FTerminateLock;
  std::unique_ptr<TNotificationLock> FVideoHookLock;
  std::unique_ptr<TNotificationLock> FFrameHookLock;
  std::unique_ptr<TNotificationLock> FBeforeFindStreamInfoLock;
  TProgressInfo FProgressInfo;
  TTerminateInfo FTerminateInfo;
  TPreviewInfo FPreviewInfo;
  THookInfo FHookInfo;
  TFrameHookInfo FFrameHookInfo;
  TObject* FBeforeFindStreamInfoTask = nullptr;
  AVFormatContext* FBeforeFindStreamInfoContext = nullptr;

  std::unique_ptr<TFFmpegList> FTasks;

  // Run state, guarded by FStateLock.
  mutable std::mutex FStateLock;
  std::condition_variable FDelivered;  // FNoticesDelivered grew
  int FFinishedCount = 0;
  int FNextTask = -1;
  int FPendingCount = 0;
  int FExpectedCount = 0;  // tasks present at StartTask
  std::atomic<bool> FAllTerminated{false};
  std::atomic<bool> FThreaded{false};
  std::atomic<bool> FWorking{false};
  std::atomic<bool> FPaused{false};
  // Terminate notices handed out and delivered, over the encoder's life: the
  // final notice waits until every notice before it was delivered.
  uint64_t FNoticesRaised = 0;
  uint64_t FNoticesDelivered = 0;
  // Batches started so far: a late delivery never frees a task of a newer one.
  uint64_t FGeneration = 0;
  // StartTask on the calling thread: that thread delivers notices directly.
  bool FRunningInline = false;
  uint32_t FStartThreadId = 0;

  std::mutex FThreadsLock;
  std::list<std::unique_ptr<TDoTerminateThread>> FTerminateThreads;
};

// The component as applications use it: every setting and event published.
class TFFEncoder : public TCustomEncoder {
public:
  using TCustomEncoder::TCustomEncoder;
  const char* ClassName() const override { return "TFFEncoder"; }

  using TCustomEncoder::PreviewAudio;
  using TCustomEncoder::SetPreviewAudio;
  using TCustomEncoder::PreviewVideo;
  using TCustomEncoder::SetPreviewVideo;
  using TCustomEncoder::PreviewBitmap;
  using TCustomEncoder::SetPreviewBitmap;
  using TCustomEncoder::PreviewInterval;
  using TCustomEncoder::SetPreviewInterval;
  using TCustomEncoder::ProgressInterval;
  using TCustomEncoder::SetProgressInterval;
  using TCustomEncoder::ThreadPriority;
  using TCustomEncoder::SetThreadPriority;
  using TCustomEncoder::TriggerEventInMainThread;
  using TCustomEncoder::SetTriggerEventInMainThread;

  using TCustomEncoder::OnStart;
  using TCustomEncoder::SetOnStart;
  using TCustomEncoder::OnProgress;
  using TCustomEncoder::SetOnProgress;
  using TCustomEncoder::OnTerminate;
  using TCustomEncoder::SetOnTerminate;
  using TCustomEncoder::OnPreviewBitmap;
  using TCustomEncoder::SetOnPreviewBitmap;
  using TCustomEncoder::OnVideoInputHook;
  using TCustomEncoder::SetOnVideoInputHook;
  using TCustomEncoder::OnVideoOutputHook;
  using TCustomEncoder::SetOnVideoOutputHook;
  using TCustomEncoder::OnFrameInputHook;
  using TCustomEncoder::SetOnFrameInputHook;
  using TCustomEncoder::OnFrameOutputHook;
  using TCustomEncoder::SetOnFrameOutputHook;
  using TCustomEncoder::OnAudioInputHook;
  using TCustomEncoder::SetOnAudioInputHook;
  using TCustomEncoder::OnAudioOutputHook;
  using TCustomEncoder::SetOnAudioOutputHook;
  using TCustomEncoder::OnBeforeFindStreamInfo;
  using TCustomEncoder::SetOnBeforeFindStreamInfo;
};

}  // namespace engine
