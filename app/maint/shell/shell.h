// The command loop. A line goes to the command table, then to the unlisted words, then to the gateway words.
// docs/console.md has the reference.
#pragma once

namespace gw::maint {

// Runs until "x" or "exit", a minute without a key, or the loss of the keyboard.
void MNT_Main();

}  // namespace gw::maint
