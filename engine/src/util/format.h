#pragma once
// printf-style formatting into a std::string, for the engine's message texts.
#include <cstdarg>
#include <string>

namespace engine {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace engine
