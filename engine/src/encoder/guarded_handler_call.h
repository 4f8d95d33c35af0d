#pragma once
// The one rule for exceptions thrown by the application's event and hook
// handlers: the engine catches them where it calls the handler, logs
// "Error occurs <event> event: <message>" at llError and goes on as if the
// handler had returned (a video hook's picture is then left unchanged). A
// conversion never fails, and a batch never stalls, because of a handler.
#include <functional>

namespace engine {

class TObject;

// Runs call; false when it threw (the exception is logged for sender).
bool CallGuarded(TObject* sender, const char* eventName, const std::function<void()>& call);

}  // namespace engine
