#pragma once
// Marks, per thread, the tasks whose event handler is running on it. A
// worker that raised such an event waits for the handler; waiting in that
// handler for the worker to finish could never end, so Stop skips it.
namespace engine {

class TFFmpeg;

class TEventScope {
public:
  explicit TEventScope(const TFFmpeg* task);
  ~TEventScope();
  TEventScope(const TEventScope&) = delete;
  TEventScope& operator=(const TEventScope&) = delete;

  // True inside a handler of an event that task raised, on this thread.
  static bool Inside(const TFFmpeg* task);

private:
  const TFFmpeg* FTask;
  const TEventScope* FOuter;
};

}  // namespace engine
