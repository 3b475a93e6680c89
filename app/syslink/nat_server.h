// The NAT test's server: tells a peer where its bind request came from.
#pragma once

#include "app/syslink/nat_client.h"
#include "app/syslink/packet.h"

namespace gw::syslink {

void reset_nat_server();

// The server that answers for this one when a peer asks for a reply from another address.
void ptPktCmnSet2ndSTUNServerInfo(Endpoint server);

// The sender of the last request. None unless the test is on and this board's own procedure has ended.
[[nodiscard]] std::optional<StunPeer> ptPktCmnGetSTUNReqPeerAddr();
[[nodiscard]] bool ptPktCmnCheckSTUNReqPeerNATEnv();

void ptPktRxProcessSubCtlSTUNBindReq(const ReceivedPacket& packet);

}  // namespace gw::syslink
