#pragma once

#include <string>

namespace gw::web {

// Replaces each $$NAME$$ by the variable's value, and tokens within values too, up to a bound. The text ends at a "$$"
// that nothing closes.
[[nodiscard]] std::string _HttpSubstVariables(std::string text);

}  // namespace gw::web
