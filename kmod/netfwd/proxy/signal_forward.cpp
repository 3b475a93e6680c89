#include "kmod/netfwd/proxy/signal_forward.h"

#include "kmod/netfwd/proxy/sending.h"
#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {

void prx_sigfwd_add(prx_sigfwd* entry) { _proxy_sigfwd.append(entry); }

prx_sigfwd* prx_sigfwd_del(prx_sigfwd* entry) { return _proxy_sigfwd.unlink(entry) ? entry : nullptr; }

void prx_sigfwd_release() { _proxy_sigfwd.clear(); }

prx_sigfwd* prx_sigfwd_target(uint8_t protocol, Endpoint source) {
    return _proxy_sigfwd.find([&](const prx_sigfwd& entry) {
        return entry.protocol == protocol && entry.address == source.address && entry.ports.holds(source.port);
    });
}

int proxy_signal_forward(nf_ifh& packet) {
    const prx_sigfwd* const entry = prx_sigfwd_target(packet.protocol, packet.source);
    if (entry == nullptr) return kDeclined;

    send_copy(packet, packet.source, {packet.destination, known_mac(entry->mac)});
    // A connection of the board with itself must go on working.
    return packet.is_tcp() && packet.source.address == packet.destination.address ? kAccept : consume(packet);
}

}  // namespace gw::proxy
