#pragma once
// Standard error shared by the log thread and the progress line: whole
// lines never mix, and a log line does not land on the progress line.
#include <mutex>
#include <string>

class TConsole {
public:
  // One line; a shown progress line is ended first.
  void Line(const std::string& text);
  // Replaces the progress line in place.
  void Progress(const std::string& text);
  // Ends a shown progress line.
  void EndProgress();

private:
  std::mutex FLock;
  bool FProgressShown = false;
};
