#pragma once
#include <string>

namespace engine {

// The system's English text for an errno value (not translated by the locale).
std::string SystemErrorText(int error);

}  // namespace engine
