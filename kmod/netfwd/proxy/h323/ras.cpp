#include "kmod/netfwd/proxy/h323/ras.h"

#include "kmod/netfwd/relay/hooks.h"

namespace gw::proxy {
namespace {

constexpr int kNoClient = -200;

int relay_as(nf_ifh& packet, Endpoint source, const Host& destination) {
    trc_printf(kTraceMain, "  ras: fwd %08x-%d -> %08x-%d\n\r", source.address, source.port,
               destination.endpoint.address, destination.endpoint.port);
    send_copy(packet, source, destination);
    return consume(packet);
}

int to_server(nf_ifh& packet, const prx_sigsvr& server) {
    const Endpoint source = packet.source;
    prx_tcpcli* const client = server.h323_clients.find([source](const prx_tcpcli& known) {
        return known.host.endpoint.address == source.address && known.ports.is_ras(source.port);
    });
    if (client == nullptr) return kNoClient;

    if (client->ras_port == 0) client->ras_port = source.port;
    if (is_own_address(source.address)) return kAccept;
    return relay_as(packet, _proxy_sighd.own.at_port(source.port).endpoint, server.host);
}

int to_client(nf_ifh& packet, const prx_sigsvr& server) {
    const uint16_t port = packet.destination.port;
    const prx_tcpcli* const client =
        server.h323_clients.find([port](const prx_tcpcli& known) { return known.ports.is_ras(port); });
    if (client == nullptr) return kNoClient;

    if (is_own_address(client->host.endpoint.address)) return kAccept;
    return relay_as(packet, packet.source, client->host.at_port(port));
}

}  // namespace

int proxy_sigin_ras(nf_ifh& packet, const prx_sigsvr& server, Toward toward) {
    const bool to_remote = toward == Toward::kRemote;
    trc_printf(kTraceMain, "  ras: entry(%s), %08x-%d -> %08x-%d\n\r", to_remote ? "to-remote" : "to-local",
               packet.source.address, packet.source.port, packet.destination.address, packet.destination.port);
    const int result = to_remote ? to_server(packet, server) : to_client(packet, server);
    trc_printf(kTraceMain, "  ras: exit\n\r");
    return result;
}

}  // namespace gw::proxy
