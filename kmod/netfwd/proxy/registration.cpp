#include "kmod/netfwd/proxy/registration.h"

#include "kmod/netfwd/proxy/h323/tcp_sessions.h"
#include "kmod/netfwd/proxy/media/hardware_cache.h"
#include "kmod/netfwd/proxy/media/media_clients.h"
#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/text.h"

namespace gw::proxy {
namespace {

using relay::leading_number;
using relay::text_after;

constexpr uint32_t kDefaultCacheSeconds = 1200;

// ---- Fields

bool contains(std::string_view message, std::string_view words) { return text_after(message, words).has_value(); }

// None when the field is missing or too large.
std::optional<uint16_t> u16_field(std::string_view message, std::string_view name) {
    const auto value = text_after(message, name);
    if (!value || leading_number(*value) > UINT16_MAX) return std::nullopt;
    return static_cast<uint16_t>(leading_number(*value));
}

std::optional<PortBounds> bounds_fields(std::string_view message, std::string_view first_name,
                                        std::string_view last_name) {
    const auto first = u16_field(message, first_name);
    const auto last = u16_field(message, last_name);
    if (!first || !last) return std::nullopt;
    return PortBounds{*first, *last};
}

// Numbers between separators on the field's line, each taken modulo 256.
template <size_t Count>
std::optional<std::array<uint8_t, Count>> octets_field(std::string_view message, std::string_view name,
                                                       std::string_view separator, uint32_t base) {
    auto rest = text_after(message, name);
    if (rest) rest = relay::text_before(*rest, "\r\n");

    std::array<uint8_t, Count> octets{};
    for (uint8_t& octet : octets) {
        if (!rest) return std::nullopt;
        octet = static_cast<uint8_t>(leading_number(*rest, base));
        rest = text_after(*rest, separator);
    }
    return octets;
}

std::optional<uint32_t> prx_inet_addr(std::string_view message, std::string_view name) {
    const auto octets = octets_field<4>(message, name, ".", 10);
    if (!octets) return std::nullopt;
    return load_be32(octets->data());
}

std::optional<MacAddress> prx_inethw_addr(std::string_view message, std::string_view name) {
    return octets_field<GWK_MAC_LENGTH>(message, name, ":", 16);
}

ClientDirection direction_field(std::string_view message) {
    const auto value = text_after(message, "ACT_Direction: ");
    if (!value || value->starts_with("txrx")) return ClientDirection::kTxRx;
    return value->starts_with("rx") ? ClientDirection::kRx : ClientDirection::kTx;
}

int32_t order_field(std::string_view message) {
    const auto value = text_after(message, "ACT_Order: ");
    if (!value || value->empty() || value->front() < '0' || value->front() > '9') return abi::kNoOrder;
    const uint32_t order = leading_number(*value);
    return order > INT32_MAX ? INT32_MAX : static_cast<int32_t>(order);
}

// The peers give their session maximum as the content length.
std::optional<ClientTerms> parse_terms(std::string_view message) {
    const uint16_t max_sessions = u16_field(message, "Content-Length: ").value_or(0);
    if (max_sessions == 0) return std::nullopt;
    return ClientTerms{direction_field(message), order_field(message), max_sessions};
}

std::optional<H323Ports> parse_h323_ports(std::string_view message) {
    const auto signalling = u16_field(message, "Sig-Port: ");
    const auto q931 = bounds_fields(message, "Start-TcpSigPort: ", "End-TcpSigPort: ");
    const auto h245 = bounds_fields(message, "Start-TcpFwdPort: ", "End-TcpFwdPort: ");
    const auto ras = bounds_fields(message, "Start-UdpRasPort: ", "End-UdpRasPort: ");
    if (!signalling || !q931 || !h245 || !ras) return std::nullopt;
    return H323Ports{*signalling, *q931, *h245, *ras};
}

prx_sigsvr* named_h323_server(std::string_view message, uint32_t address) {
    const bool tcp = contains(message, "Server-Protocol: tcp");
    const uint16_t port = u16_field(message, "Server-Port: ").value_or(0);
    if (port == 0 || (!tcp && !contains(message, "Server-Protocol: udp"))) return nullptr;

    prx_sigsvr* const server = server_at(tcp ? kProtocolTcp : kProtocolUdp, {address, port});
    return server != nullptr && server->kind == ServerKind::kH323 ? server : nullptr;
}

// ---- Effects

bool trace_addition(const Client* added) {
    trc_printf(kTraceMain, " s ->: add a new client\n\r");
    if (added == nullptr) trc_printf(kTraceMain, " s ->: no memory for a new sip client\n\r");
    return added != nullptr;
}

void trace_h323_request(uint32_t sender, const ClientTerms& terms, const H323Ports& ports) {
    trc_printf(kTraceMain, " s ->: registering request from tcp client(ip=%s)...\n\r",
               relay::_inet_htoa(sender).data());
    trc_printf(kTraceMain, "       max-sig=%d, dir=%s, order=%d\n\r", terms.max_sessions,
               direction_name(terms.direction), terms.order);
    trc_printf(kTraceMain, "       sig_port=%d, tcp_sig=%d..%d, tcp_fwd=%d..%d, udp_fwd=%d..%d\n\r", ports.signalling,
               ports.q931.first, ports.q931.last, ports.h245.first, ports.h245.last, ports.ras.first, ports.ras.last);
}

// A client that registers again has lost its calls. `end_sessions` gives their number. The clients must then be
// sorted again.
template <typename Action>
void register_again(Client& client, const ClientTerms& terms, Action end_sessions) {
    trc_printf(kTraceMain, " s ->: delete existing sessions(current=%u)...\n\r", client.load.busy);
    const unsigned ended = end_sessions();
    trc_printf(kTraceMain, " s ->: total %u sessions has been deleted\n\r", ended);
    client.rejoin(terms);
}

bool is_for_media_proxy(const nf_ifh& packet, std::string_view marker) {
    return _proxy_medhd.running && packet.destination == _proxy_medhd.own.endpoint &&
           contains(message_of(packet), marker);
}

}  // namespace

bool proxy_sipcli_reg(const nf_ifh& packet, prx_sigsvr& server) {
    const std::string_view message = message_of(packet);
    if (sip_line_code(message) != kRegister || !contains(message, "REGISTER sip:registry@")) return false;
    const auto terms = parse_terms(message);
    if (!terms) return false;

    trc_printf(kTraceMain, " s ->: registering new sip client(%08x-%d, max-sig=%d, dir=%s, order=%d)\n\r",
               packet.source.address, packet.source.port, terms->max_sessions, direction_name(terms->direction),
               terms->order);
    prx_sipcli* const client = prx_sipcli_target(server, packet.source);
    if (client == nullptr) return trace_addition(prx_sipcli_add(server, sender_of(packet), *terms));

    register_again(*client, *terms, [&] { return end_sessions_of_master(server.sessions, *client); });
    prx_sipcli_sort(server);
    return true;
}

bool proxy_tcpcli_reg(const nf_ifh& packet) {
    const std::string_view message = message_of(packet);
    if (packet.destination.port != kSipPort || !contains(message, "REGISTER h323:registry@")) return false;
    prx_sigsvr* const server = named_h323_server(message, packet.destination.address);
    const auto terms = parse_terms(message);
    const auto ports = parse_h323_ports(message);
    if (server == nullptr || !terms || !ports) return false;

    const uint32_t sender = packet.source.address;
    trace_h323_request(sender, *terms, *ports);
    prx_tcpcli* const client =
        server->h323_clients.find([sender](const prx_tcpcli& known) { return known.host.endpoint.address == sender; });
    if (client == nullptr) return trace_addition(prx_tcpcli_add(*server, sender_of(packet), *terms, *ports));

    // The client's own ports stay those of its first registration.
    client->capture->ports = *ports;
    register_again(*client, *terms, [&] { return end_tcp_sessions_at(*server, sender); });
    prx_tcpcli_sort(*server);
    return true;
}

bool proxy_medcli_reg(const nf_ifh& packet) {
    if (!is_for_media_proxy(packet, "REGISTER media:registry@")) return false;
    const auto ports = bounds_fields(message_of(packet), "Start-Port: ", "End-Port: ");
    if (!ports || ports->first == 0 || ports->last < ports->first) return false;

    const Host host = sender_of(packet).at_port(ports->first);
    trc_printf(kTraceMain, " m ->: registering new media client(%08x, %d..%d)\n\r", host.endpoint.address, ports->first,
               ports->last);
    if (prx_medcli* const client = media_client_at(host.endpoint)) return client->assign(host, *ports);

    trc_printf(kTraceMain, " m ->: add a new client\n\r");
    if (prx_medcli_add(host, *ports)) return true;
    trc_printf(kTraceMain, " m ->: no memory for a new media client\n\r");
    return false;
}

bool prx_open_hwaddr(const nf_ifh& packet) {
    if (!is_for_media_proxy(packet, "REGISTER hwaddr:registry@")) return false;
    const std::string_view message = message_of(packet);
    const auto address = prx_inet_addr(message, "ipv4: ");
    const auto mac = prx_inethw_addr(message, "hwaddr: ");
    if (!address || !mac) return false;

    // Without memory for the entry the message is spent all the same: routing will find the host.
    const auto lifetime = text_after(message, "cache-to: ");
    prx_medhw_add(*address, *mac, lifetime ? leading_number(*lifetime) : kDefaultCacheSeconds, "hwaddr");
    return true;
}

}  // namespace gw::proxy
