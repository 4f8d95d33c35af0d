#include "engine/object.h"

namespace engine {

std::string TObject::LogPrefix() const {
  return std::string("[") + ClassName() + "] ";
}

}  // namespace engine
