// The expiries that both sides handle alike. Nothing starts the last three timers: the board sends no RESUME, SUSPEND
// or STATUS ENQUIRY of its own.
#pragma once

#include "app/isdn/l3/calls.h"

namespace gw::isdn::l3 {

void on_silent_korb(Call& call, Run run);
void on_t305(Call& call, Run run);
void on_t308(Call& call, Run run);
void on_t318(Call& call, Run run);
void on_t319(Call& call, Run run);
void on_t322(Call& call, Run run);

}  // namespace gw::isdn::l3
