// The inverse of the voice builders, for commands that a caller built itself.
#pragma once

#include "app/dspctl/devices/parameters.h"
#include "app/dspctl/message.h"

namespace gw::dspctl {

// Stores what the message's commands set. A field that a short command lacks stays as it is. True when one of the
// commands was an IP header.
bool VCORE_ExtractVoIPParams(const GtlMsg& message, SVoIPChnlParams& params);

}  // namespace gw::dspctl
