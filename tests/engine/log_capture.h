#pragma once
// Test support: a logger whose lines are collected, and ways to ask
// whether, and how often, a text was logged.
#include <mutex>
#include <string>
#include <vector>

#include "engine/logger.h"
#include "log/log_unit.h"

class TLogCapture {
public:
  TLogCapture() {
    Logger.SetTriggerEventInMainThread(false);
    Logger.SetOnLog([this](engine::TObject*, int, engine::TLogLevel, const std::string& text) {
      std::lock_guard<std::mutex> guard(Lock);
      Lines.push_back(text);
    });
  }

  // No more calls into Lines once this returns.
  ~TLogCapture() { Logger.SetOnLog(nullptr); }

  // How many of the lines written out so far hold part.
  int Count(const std::string& part) {
    engine::WaitLogDrained(2000);
    std::lock_guard<std::mutex> guard(Lock);
    int count = 0;
    for (const std::string& line : Lines)
      if (line.find(part) != std::string::npos) ++count;
    return count;
  }

  // True once a line holding part has been written out.
  bool Logged(const std::string& part) { return Count(part) > 0; }

  engine::TFFLogger Logger;

private:
  std::mutex Lock;
  std::vector<std::string> Lines;
};
