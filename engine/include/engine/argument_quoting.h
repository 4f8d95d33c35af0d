#pragma once
// Writing one argument into an argument text, for front ends that build a
// file's options from separate arguments.
#include <string>

namespace engine {

// The argument as the engine's argument splitter gives it back: unchanged
// when it has no blank, quote or backslash, else in double quotes with the
// backslashes before quotes doubled and the quotes escaped.
std::string QuoteArgument(const std::string& argument);

}  // namespace engine
