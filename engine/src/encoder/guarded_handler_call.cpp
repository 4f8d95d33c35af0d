#include "encoder/guarded_handler_call.h"

#include <exception>
#include <string>

#include "engine/logger.h"

namespace engine {

bool CallGuarded(TObject* sender, const char* eventName, const std::function<void()>& call) {
  std::string message;
  try {
    call();
    return true;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown exception";
  }
  try {
    FFLogger().Log(sender, llError, std::string("Error occurs ") + eventName + " event: " + message);
  } catch (...) {
    // Nothing more to do: the handler's failure is not worth a crash.
  }
  return false;
}

}  // namespace engine
