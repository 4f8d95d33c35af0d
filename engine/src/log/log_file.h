#pragma once
// The log file: opened on the first line after a change of the file
// settings, appended to, locked against other writers while open.
#include <mutex>
#include <string>

namespace engine {

class TLogFile {
public:
  ~TLogFile();
  // Appends line and a line break, opening path first when needed. False
  // with an error text when the file cannot be opened or written.
  bool WriteLine(const std::string& path, const std::string& line, std::string& error);
  void Close();

private:
  std::mutex Lock;
  int Fd = -1;
};

}  // namespace engine
