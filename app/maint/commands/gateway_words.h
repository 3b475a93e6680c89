// The last stage of the shell: short words for engineers. The line's words are joined without blanks; a word matches
// the start of that text, and its arguments follow at fixed places ("sgain r 0 34" is "sgainr034").
#pragma once

#include "app/maint/input/arguments.h"

namespace gw::maint {

// False, with nothing changed, when no word matches or an argument is missing or out of range.
[[nodiscard]] bool Set_Serial_Specific(const ParArgs& args);

}  // namespace gw::maint
