/*
 * Writes to standard error under one lock, so the log thread and progress reports never
 * interleave. FProgressShown marks a progress line left open by its "\r"; Line and EndProgress
 * close it with a newline first.
 */
#include "console.h"

#include <unistd.h>

#include <cstdio>

TConsole::TConsole() : FTerminal(isatty(STDERR_FILENO) == 1) {}

void TConsole::Line(const std::string& text) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FProgressShown) std::fputc('\n', stderr);
  FProgressShown = false;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void TConsole::Progress(const std::string& text) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FTerminal) {
    std::fprintf(stderr, "%s\r", text.c_str());
    FProgressShown = true;
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
}

void TConsole::EndProgress() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FProgressShown) std::fputc('\n', stderr);
  FProgressShown = false;
  std::fflush(stderr);
}
