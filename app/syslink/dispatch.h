#pragma once

#include "app/syslink/packet.h"

namespace gw::syslink {

// Checks a datagram of any content, answers it and acts on it. Receive thread only.
void ptPktRxProcessPkt(const ReceivedPacket& packet);

}  // namespace gw::syslink
