// The BRI stack as the rest of gwmain sees it. docs/bri.md has the design.
#pragma once

#include <string>

namespace gw::isdn {

// Prepares the stack and starts its four threads, which never end. The devices must be open.
void ISDN_Initialization();

// The two halves of that.
void prepare_stack();
void ISDN_CreateThread();

// The state of every line, on the console or appended to a web page's value. Any thread may call.
void mnt_DisplayLayer1State();
void mnt_DisplayLayer2State();
void LAYER1_GetState(std::string& text);
void LAYER2_GetState(std::string& text);

}  // namespace gw::isdn
