/*
 * Maps output names to local files and checks each existing regular file against the -y/-n rule,
 * asking the user when neither was given.
 */
#include "output_overwrite.h"

#include <sys/stat.h>

#include <cctype>

std::string OutputFilePath(const std::string& name) {
  if (name == "-") return std::string();
  if (name.rfind("file:", 0) == 0) return name.substr(5);
  // "proto:..." is a protocol (pipe:1, udp://...), as the libraries read it;
  // a one-letter prefix and names with a slash before the colon are paths.
  const size_t colon = name.find(':');
  if (colon != std::string::npos && colon > 1 && name.find('/') > colon) {
    bool scheme = std::isalpha(static_cast<unsigned char>(name[0])) != 0;
    for (size_t i = 1; i < colon && scheme; ++i)
      scheme = std::isalnum(static_cast<unsigned char>(name[i])) != 0 || name[i] == '+' || name[i] == '-' ||
               name[i] == '.';
    if (scheme) return std::string();
  }
  return name;
}

std::string OverwriteRefusal(const std::vector<std::string>& outputNames, TOverwrite rule,
                             const TOverwriteQuestion& ask) {
  // With -y no file is even looked at.
  if (rule == TOverwrite::Always) return std::string();
  for (const std::string& name : outputNames) {
    const std::string path = OutputFilePath(name);
    struct stat info {};
    // stat follows links; missing files, devices and pipes are passed over.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (rule == TOverwrite::Never) return "file '" + path + "' already exists and -n was given: not overwritten";
    if (!ask) return "file '" + path + "' already exists: not overwritten (-y overwrites, on a terminal you are asked)";
    // Stops at the first file the user declines; each existing file gets its own question.
    if (!ask("File '" + path + "' already exists. Overwrite? [y/N] "))
      return "file '" + path + "' already exists: not overwritten";
  }
  return std::string();
}
