/*
 * Looks up the errno text with strerrordesc_np, and names the number when that gives null.
 */
#include "util/system_error.h"

#include <cstring>

namespace engine {

std::string SystemErrorText(int error) {
  if (const char* text = strerrordesc_np(error)) return text;
  return "Unknown error " + std::to_string(error);
}

}  // namespace engine
