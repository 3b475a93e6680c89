// The four messages by which clients register. They look like SIP requests, but their fields may stand anywhere in the
// text, and they carry no credential. Each handler gives true when the message was its own and has taken effect; the
// packet stays the caller's.
#pragma once

#include <string_view>

#include "kmod/netfwd/proxy/servers.h"

namespace gw::proxy {

// "REGISTER sip:registry@", sent to the server itself.
[[nodiscard]] bool proxy_sipcli_reg(const nf_ifh& packet, prx_sigsvr& server);

// "REGISTER h323:registry@", sent to port 5060 of the server's address.
[[nodiscard]] bool proxy_tcpcli_reg(const nf_ifh& packet);

// "REGISTER media:registry@" and "REGISTER hwaddr:registry@", sent to the media proxy.
[[nodiscard]] bool proxy_medcli_reg(const nf_ifh& packet);
[[nodiscard]] bool prx_open_hwaddr(const nf_ifh& packet);

[[nodiscard]] inline std::string_view message_of(const nf_ifh& packet) {
    const Bytes payload = packet.payload();
    return {reinterpret_cast<const char*>(payload.data()), payload.size()};
}

}  // namespace gw::proxy
