#pragma once
// Splitting one line of argument text into separate arguments, the way a
// user types them: blanks separate, double quotes group, backslashes escape
// the quotes that follow them.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Blanks are space and tab. Inside double quotes blanks are kept; "" inside
// a quoted section gives one literal quote (and ends the section). A run of
// 2n backslashes before a quote gives n backslashes and the quote acts; 2n+1
// give n backslashes and a literal quote. Backslashes not followed by a
// quote are literal. Bytes are copied as they are (UTF-8 passes through).
std::vector<std::string> SplitArgumentText(std::string_view text);

}  // namespace engine
