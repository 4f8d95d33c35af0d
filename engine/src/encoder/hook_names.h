#pragma once
// Option names of the component's hooks are matched case-sensitively by the
// parser; an output's argument text may write them in any case.
#include <string>

namespace engine {

// Every unquoted argument that equals, ignoring case, "-audioinputhook",
// "-audiooutputhook", "-videoinputhook", "-videooutputhook",
// "-frameinputhook" or "-frameoutputhook" is written as the parser knows it
// ("-AudioInputHook" ...); blanks at both ends are trimmed.
std::string NormaliseHookNames(const std::string& options);

}  // namespace engine
