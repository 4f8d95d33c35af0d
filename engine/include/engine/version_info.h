#pragma once
#include <string>

namespace engine {

// "major.minor.micro" of a loaded library row as the library reports it;
// empty when the row is not loaded or has no version call.
std::string LibraryVersionText(int index);

}  // namespace engine
