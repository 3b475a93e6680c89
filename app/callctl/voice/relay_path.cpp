// netfwd's refusals are not acted on: a node that cannot be added leaves its direction silent until the next connect.
#include "app/callctl/voice/relay_path.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <memory>

#include "app/callctl/log.h"
#include "app/callctl/registration/status.h"
#include "app/core/addressing.h"
#include "app/core/console/print.h"
#include "common/abi/netfwd.h"
#include "platform/descriptor.h"

namespace gw::callctl {
namespace {

using platform::Descriptor;

constexpr uint8_t kMediaTtl = 128;
constexpr std::array kFlows{Flow::kRtp, Flow::kRtcp};

template <typename Value>
using PerFlow = std::array<Value, kFlows.size()>;

struct LegRelay {
    PerFlow<Descriptor> dsp_heads;      // take the DSP's packets for the relay address
    PerFlow<Descriptor> network_heads;  // take the far party's packets for the board's address

    // By direction: where the nodes in place send the RTP, which is how netfwd knows them.
    std::array<std::optional<Endpoint>, 2> destinations;
};
using DspInfo = PerLeg<LegRelay>;

PerPort<DspInfo> g_tblDspInfo;

// The ports on one group and UDP port share one of these.
struct PagingGroup {
    Descriptor head;
    Endpoint address;
    std::optional<abi::RelayAddress> generator;  // set when a port of this board is the one that pages
};

PerPort<std::shared_ptr<PagingGroup>> g_stRelayMC;

Descriptor create_RtpSocket() { return Descriptor{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)}; }

abi::RelayAddress relay_address(Endpoint endpoint, const MacAddress& mac = {}) {
    const auto length = static_cast<uint8_t>(mac == MacAddress{} ? 0 : mac.size());
    return {.address = endpoint.address, .port = endpoint.port, .hardware = {length, mac}};
}

// RTCP uses the port above RTP's (RFC 3550 section 11).
Endpoint for_flow(Endpoint rtp, Flow flow) { return {rtp.address, static_cast<uint16_t>(rtp.port + raw(flow))}; }

Descriptor create_head(Endpoint local, Flow flow) {
    Descriptor head = create_RtpSocket();
    const uint32_t type = abi::RELAY_TYPE_SRTP | (flow == Flow::kRtcp ? abi::RELAY_TYPE_RTCP : 0);
    (void)relay_command(abi::IOCTL_ADD_RELAY,
                        abi::relay_add_req{head.get(), type, relay_address(local, csp_getRelayMac())});
    return head;
}

void va_createChannel(Port port) {
    DspInfo& legs = g_tblDspInfo[port];
    legs = {};
    for (const Leg leg : kLegs) {
        for (const Flow flow : kFlows) {
            legs[index_of(leg)].dsp_heads[raw(flow)] = create_head(relay_endpoint(port, leg, flow), flow);
        }
    }
    for (const Leg leg : kLegs) {
        for (const Flow flow : kFlows) {
            const Endpoint local{board_address(), csp_getRelayPort_Remote(port, flow, leg)};
            legs[index_of(leg)].network_heads[raw(flow)] = create_head(local, flow);
        }
    }
}

// Calls `action` with each flow of the stream and the head that carries it. Paging has no RTCP.
template <typename Action>
void for_each_head(Port port, Stream stream, Action action) {
    if (g_stRelayMC[port]) return action(Flow::kRtp, g_stRelayMC[port]->head.get());

    const LegRelay& relay = g_tblDspInfo[port][index_of(stream.leg)];
    const auto& heads = stream.direction == Direction::kTransmit ? relay.dsp_heads : relay.network_heads;
    for (const Flow flow : kFlows) action(flow, heads[raw(flow)].get());
}

std::optional<uint32_t> head_type(int head) {
    abi::relay_get_req request{.descriptor = head};
    if (relay_command(abi::IOCTL_GET_RELAY, request) != 0) return std::nullopt;
    return request.type;
}

void set_head_type(int head, uint32_t type) {
    (void)relay_command(abi::IOCTL_SET_RELAY, abi::relay_set_req{head, type});
}

bool set_ssrc_filter(int head, uint32_t ssrc) {
    const auto type = head_type(head);
    if (!type || relay_command(abi::IOCTL_SET_SSRC, abi::relay_ssrc_req{head, ssrc}) != 0) return false;
    set_head_type(head, *type | abi::RELAY_TYPE_SSRC_FILTER);
    return true;
}

void clear_ssrc_filter(int head) {
    if (const auto type = head_type(head); type && (*type & abi::RELAY_TYPE_SSRC_FILTER) != 0) {
        set_head_type(head, *type & ~abi::RELAY_TYPE_SSRC_FILTER);
    }
}

abi::relay_node_req node_on(int head, Flow flow, uint32_t device) {
    return {.descriptor = head,
            .mode = flow == Flow::kRtcp ? abi::NODE_MODE_RTCP : 0,
            .tos = static_cast<uint8_t>(core::g_ucDSCP * 4),
            .ttl = kMediaTtl,
            .device = device};
}

bool is_addressed(const char* caller, int head, Flow flow, Endpoint rtp) {
    if (rtp.address != 0 && rtp.port != 0) return true;
    const Endpoint wanted = for_flow(rtp, flow);
    core::mt_printf("[VP] %s : fd=%d, %s, null address:%08x-%d\n\r", caller, head, flow == Flow::kRtp ? "rtp" : "rtcp",
                    wanted.address, wanted.port);
    return false;
}

// From the DSP to the far party.
void va_relayAddDsp(int head, Flow flow, Endpoint board, const FarParty& far_party) {
    if (!is_addressed("va_relayAddDsp", head, flow, far_party.rtp)) return;

    abi::relay_node_req node = node_on(head, flow, abi::NODE_DEV_NET);
    node.source = relay_address(for_flow(board, flow), core::g_oMacAddress.load());
    node.destination = relay_address(for_flow(far_party.rtp, flow), far_party.mac);
    (void)relay_command(abi::IOCTL_ADD_NODE, node);
}

// From the far party to the DSP.
void va_relayAddRemote(int head, Flow flow, Endpoint relay, Endpoint board, std::optional<uint32_t> ssrc) {
    if (!is_addressed("va_relayAddRemote", head, flow, board)) return;
    if (ssrc && !set_ssrc_filter(head, *ssrc)) return;

    abi::relay_node_req node = node_on(head, flow, abi::NODE_DEV_DSP);
    node.source = relay_address(for_flow(relay, flow), csp_getRelayMac());
    node.destination = relay_address(for_flow(board, flow), core::g_oMacAddress.load());
    (void)relay_command(abi::IOCTL_ADD_NODE, node);
}

void remove_nodes(Port port, Stream stream, Endpoint destination) {
    for_each_head(port, stream, [&](Flow flow, int head) {
        (void)relay_command(abi::IOCTL_DEL_NODE,
                            abi::relay_node_del_req{head, relay_address(for_flow(destination, flow))});
        if (stream.direction == Direction::kReceive) clear_ssrc_filter(head);
    });
}

std::shared_ptr<PagingGroup> find_or_open_group(Endpoint address) {
    for (const auto& group : g_stRelayMC) {
        if (group && group->address == address) return group;
    }
    return std::make_shared<PagingGroup>(PagingGroup{create_RtpSocket(), address, std::nullopt});
}

}  // namespace

uint32_t RdPsysHostIpAddr() { return core::g_dwLocalIpAddr; }

uint32_t board_address() { return ntohl(RdPsysHostIpAddr()); }

Endpoint board_endpoint(Port port, Leg leg) { return {board_address(), ntohs(g_wLocalRTPPort[port][index_of(leg)])}; }

void csp_initRelay(uint8_t channels) {
    const auto last = static_cast<Port>(channels - 1);
    abi::relay_portmap_req<2> ranges;
    ranges.entries[0] = {.address = csp_getRelayIp(),
                         .first_port = csp_getRelayPort(0, Flow::kRtp, Leg::kFirst),
                         .last_port = csp_getRelayPort(last, Flow::kRtcp, Leg::kSecond)};
    ranges.entries[1] = {.address = board_address(),
                         .first_port = csp_getRelayPort_Remote(0, Flow::kRtp, Leg::kFirst),
                         .last_port = csp_getRelayPort_Remote(last, Flow::kRtcp, Leg::kSecond)};
    (void)relay_command(abi::IOCTL_SET_PORTMAP, ranges);

    g_stRelayMC = {};
    for (Port port = 0; port < channels; ++port) va_createChannel(port);
}

void va_updateRelay(Port port, Stream stream, const std::optional<FarParty>& far_party) {
    auto& destination = g_tblDspInfo[port][index_of(stream.leg)].destinations[index_of(stream.direction)];
    if (destination) remove_nodes(port, stream, *destination);
    destination.reset();
    if (!far_party) return;

    const Endpoint board = board_endpoint(port, stream.leg);
    const bool transmit = stream.direction == Direction::kTransmit;
    destination = transmit ? far_party->rtp : board;
    for_each_head(port, stream, [&](Flow flow, int head) {
        if (transmit) {
            va_relayAddDsp(head, flow, board, *far_party);
        } else {
            va_relayAddRemote(head, flow, relay_endpoint(port, stream.leg), board, far_party->ssrc);
        }
    });
}

void va_updateRealyClearSSRC(Port port, Leg leg) {
    const int head = g_tblDspInfo[port][index_of(leg)].network_heads[raw(Flow::kRtp)].get();
    const auto type = head_type(head);
    if (!type) return;

    const uint32_t unfiltered = *type & ~abi::RELAY_TYPE_SSRC_FILTER;
    log_always("......  IOCTL_GET_RELAY : get.mode = %08x\n", *type);
    set_head_type(head, unfiltered);
    log_always("......  IOCTL_SET_RELAY : set.mode = %08x\n", unfiltered);
}

void csp_allocRelay_MC(Port port, Endpoint group, Stream stream) {
    if (g_stRelayMC[port] && g_stRelayMC[port]->address != group) csp_freeRelay_MC(port);
    g_stRelayMC[port] = find_or_open_group(group);

    abi::relay_mc_add_req request{.descriptor = g_stRelayMC[port]->head.get(),
                                  .group = relay_address(group, multicast_mac(group.address))};
    if (stream.direction == Direction::kTransmit) {
        request.type = abi::RELAY_TYPE_MC_GEN | abi::RELAY_TYPE_MC_LOOP;
        request.generator = relay_address(board_endpoint(port, stream.leg), core::g_oMacAddress.load());
    }
    if (relay_command(abi::IOCTL_ADD_RELAY_MC, request) == 0 && request.type != 0) {
        g_stRelayMC[port]->generator = request.generator;
    }
}

void csp_freeRelay_MC(Port port) {
    if (!g_stRelayMC[port]) return;

    // A head that other ports keep would go on feeding this one.
    for (const Leg leg : kLegs) va_updateRelay(port, {leg, Direction::kReceive}, std::nullopt);

    const std::shared_ptr<PagingGroup> group = std::move(g_stRelayMC[port]);
    if (group.use_count() != 1) return;

    abi::relay_mc_del_req request{.descriptor = group->head.get()};
    if (group->generator) {
        request.type = abi::RELAY_TYPE_MC_GEN | abi::RELAY_TYPE_MC_LOOP;
        request.generator = *group->generator;
    }
    (void)relay_command(abi::IOCTL_DEL_RELAY_MC, request);
}

void freeRelayAll() { (void)relay_command(abi::IOCTL_FREE_RELAY, abi::relay_target_req{}); }

}  // namespace gw::callctl
