// Remembers each sender's last packet that asked for an acknowledgement, for 3 s. The last one is enough, because a
// sender has one such packet in flight at a time. Only the receive thread comes here.
#pragma once

#include "app/syslink/address_info.h"

namespace gw::syslink {

// Both forget every sender.
void ptPktRxInitDChk();
void ptPktRxTermDChk();

// Whether the packet repeats its sender's last. Notes it in either case, so a repeat starts the 3 s again.
[[nodiscard]] bool ptPktRxCheckDupMsg(Endpoint source, uint16_t sequence, uint16_t checksum);

// The same answer without noting anything.
[[nodiscard]] bool is_duplicate(Endpoint source, uint16_t sequence, uint16_t checksum);

}  // namespace gw::syslink
