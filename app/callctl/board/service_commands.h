// Aids for bringing a board up on the bench. No command of the KORB leads here.
#pragma once

#include "app/callctl/gwlnk/ies.h"
#include "app/callctl/port.h"

namespace gw::callctl {

// The size of the body's last IE, with its id and length.
[[nodiscard]] size_t PSTN_ToneRingCmdSvc(IeList ies);

// Sets the receive gain from IE 5, or without it the transmit gain from the body's third byte.
void Cur_Voicetone_Level(Port port, IeList ies);

// The log threshold of all modules but the application.
void SetUserDefinedTraceStep(uint8_t level);

}  // namespace gw::callctl
