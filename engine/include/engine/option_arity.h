#pragma once
// Which options of an argument text take a value, for front ends that
// collect a file's options from separate command-line arguments.
#include <memory>
#include <string>

namespace engine {

class TCustomFFmpegOpt;

class TOptionArity {
public:
  // Needs the media libraries loaded.
  TOptionArity();
  ~TOptionArity();
  TOptionArity(const TOptionArity&) = delete;
  TOptionArity& operator=(const TOptionArity&) = delete;

  // name without its leading '-' ("c:v", "y", "nostats"). Options of the
  // table say it themselves, "no" forms of switches take none, and any other
  // name is a library option, which always takes one.
  bool TakesValue(const std::string& name) const;

private:
  std::unique_ptr<TCustomFFmpegOpt> FTable;
};

}  // namespace engine
