// Call control's first step, before the DSP and the system link are started.
#pragma once

namespace gw::callctl {

// Sets the call state, the board's addresses and the settings. 0, or -1 when the addresses cannot be read.
[[nodiscard]] int InitializeValue();

// The banner for that failure, once the console is up.
void Err_InitializeValue();

// Takes the address set and the MAC from the boot environment, and prints them. 0 or -1.
int GetLocalNetInfo();

}  // namespace gw::callctl
