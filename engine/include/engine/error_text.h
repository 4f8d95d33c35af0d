#pragma once
// Error codes of the media libraries and the system as English text.
#include <string>

namespace engine {

// The text of a negative error code: the libraries' tagged codes (AVERROR_*)
// and negated errno values; "Error number %d occurred" for any other code.
// With a non-empty prefix the result is prefix + ": " + text.
std::string ErrorText(const std::string& prefix, int code);
inline std::string ErrorText(int code) { return ErrorText(std::string(), code); }

}  // namespace engine
