#pragma once
// Standard error shared by the log thread and the progress line: whole
// lines never mix, and a log line does not land on the progress line.
#include <mutex>
#include <string>

class TConsole {
public:
  // On a terminal the progress line is rewritten in place; into a file or a
  // pipe each progress report is a line of its own, so logs stay readable.
  TConsole();
  explicit TConsole(bool terminal) : FTerminal(terminal) {}

  // One line; a shown progress line is ended first.
  void Line(const std::string& text);
  // Replaces the progress line in place (on a terminal).
  void Progress(const std::string& text);
  // Ends a shown progress line.
  void EndProgress();

private:
  std::mutex FLock;
  bool FTerminal = false;
  bool FProgressShown = false;
};
