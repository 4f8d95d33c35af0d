/*
 * Finds the running program's folder from the /proc/self/exe link.
 */
#include "program_folder.h"

#include <unistd.h>

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string folder(path, static_cast<size_t>(length));
  // Without a slash, npos plus one wraps to 0, giving an empty folder.
  return folder.substr(0, folder.rfind('/') + 1);
}
