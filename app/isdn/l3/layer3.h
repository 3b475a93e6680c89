// Q.931 layer 3 as the rest of gwmain sees it. docs/q931.md has the design.
//
// Its other entry points are declared by their callers, in app/callctl/hooks.h and app/isdn/l1l2/hooks.h.
#pragma once

#include <string>

namespace gw::isdn {

// What the layer-3 thread does at its start, and then every 10 ms.
void L3_Initialize();
void layer3_pass();

// The state of every B channel, on the console or appended to a web page's value. Any thread may call.
void mnt_DisplayLayer3State();
void LAYER3_GetState(std::string& text);

}  // namespace gw::isdn
