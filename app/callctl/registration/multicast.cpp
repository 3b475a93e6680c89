#include "app/callctl/registration/multicast.h"

#include <netinet/in.h>

#include "app/core/addressing.h"
#include "app/core/clock.h"
#include "app/syslink/sockets.h"

namespace gw::callctl {
namespace {

constexpr uint32_t kAfterLeavingMs = 20;
constexpr uint32_t kAfterJoiningMs = 10;

}  // namespace

int g_siMCSocket = -1;

void Multicast_Membership_Drop_Add(uint32_t group) {
    const int socket = group == 0 ? syslink::g_siPktRxMCSocket.load() : g_siMCSocket;
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = group == 0 ? htonl(syslink::PT_MC_GROUP) : group;
    membership.imr_interface.s_addr = core::g_dwLocalIpAddr;

    // Leaving fails whenever the board was no member, and the next call repairs a failed join.
    setsockopt(socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof membership);
    core::msleep(kAfterLeavingMs);
    setsockopt(socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    core::msleep(kAfterJoiningMs);
}

}  // namespace gw::callctl
