/*
 * Answers whether an option name takes a value, using a fully built option table.
 */
#include "engine/option_arity.h"

#include "options/option_def.h"
#include "task/ffmpeg_opt.h"

namespace engine {

TOptionArity::TOptionArity() : FTable(std::make_unique<TCustomFFmpegOpt>()) { FTable->BuildOptionTable(); }

TOptionArity::~TOptionArity() = default;

bool TOptionArity::TakesValue(const std::string& name) const {
  if (const TOptionDef* def = FTable->FindOption(name)) return (def->Flags & ofHasArg) != 0;
  // A "no" prefix on a boolean option takes no value; unknown names are assumed to take one.
  if (name.rfind("no", 0) == 0)
    if (const TOptionDef* def = FTable->FindOption(name.substr(2)); def && (def->Flags & ofBool)) return false;
  return true;
}

}  // namespace engine
