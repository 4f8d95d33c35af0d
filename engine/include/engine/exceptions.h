#pragma once
// The engine's exception classes. Every failure the engine reports by
// exception derives from Exception, so callers can catch the engine's errors
// apart from everything else.
#include <stdexcept>
#include <string>

namespace engine {

class Exception : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A broken internal precondition (a programming error, not a user error).
class EAssertionFailed : public Exception {
public:
  using Exception::Exception;
};

// A fatal condition while a task parses, opens or runs its files. The
// component's operations and the run body catch it.
class FFmpegException : public Exception {
public:
  using Exception::Exception;
};

}  // namespace engine
