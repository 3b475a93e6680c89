#pragma once

#include <cstdint>

namespace gw::callctl {

// Holds the memberships of the paging groups. Start-up opens it.
extern int g_siMCSocket;

// Leaves a group (network order) and joins it again, so that the LAN's switches hear a fresh report. Group 0 is the
// system link's own. Any thread; takes 30 ms.
void Multicast_Membership_Drop_Add(uint32_t group);

}  // namespace gw::callctl
