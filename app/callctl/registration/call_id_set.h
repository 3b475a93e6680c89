// The KORB's answer to a registration: the ports' call ids, its own addresses and, on its own link, the board's.
#pragma once

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/outcome.h"

namespace gw::callctl {

Outcome CallID_Set_Ack(uint8_t slot, IeList ies);

// A KORB that was refused once will be refused once again.
void forget_refused_korb();

}  // namespace gw::callctl
