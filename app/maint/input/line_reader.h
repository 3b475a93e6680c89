// Reading a line from input channel 0.
#pragma once

#include "app/maint/input/command_line.h"
#include "app/maint/input/keyboard.h"

namespace gw::maint {

// A command, through the editor; or, while the IP dialog runs, an answer, each key of which the dialog sees first.
[[nodiscard]] ReadResult PAR_GetArguments(CommandLine& context, Ticks timeout, ParArgs& args);

// A password: shown as stars and folded to lower case. Neither the dialog nor a history sees it.
[[nodiscard]] ReadResult read_password(Ticks timeout, ParArgs& args);

// What a key other than Enter does to a password. Returns its echo.
[[nodiscard]] std::string_view type_password_key(std::string& password, char key);

}  // namespace gw::maint
