#pragma once
// Root of the engine's object hierarchy: gives every object a class name and
// the origin prefix the logger writes in front of the lines it logs.
#include <string>

namespace engine {

class TObject {
public:
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
  // "[ClassName] " for plain objects; components and tasks refine it.
  virtual std::string LogPrefix() const;
};

}  // namespace engine
