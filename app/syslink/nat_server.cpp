#include "app/syslink/nat_server.h"

#include "app/syslink/nat_messages.h"
#include "app/syslink/stack.h"

namespace gw::syslink {
namespace {

core::Guarded<Endpoint> g_second_server;
core::Guarded<StunPeer> g_last_requester;

BindRequest parse_request(Bytes tlvs) {
    BindRequest request{.change = ptPktCmnGetSTUNChangeReqTLV(tlvs).value_or(0)};
    const auto response_address = ptPktCmnGetSTUNAddrTLV(tlvs, PT_STUN_TLV_RESPONSE_ADDR);
    if (response_address && response_address->address != 0) request.response_address = response_address;
    return request;
}

uint16_t find_errors(const BindRequest& request, Endpoint source, Endpoint second_server) {
    uint16_t errors = 0;
    const uint32_t own = g_ulPtLocalIPAddr;
    if (request.response_address && (request.response_address->address == own || source.address == own)) {
        errors |= kStunErrorBadRequest;
    }
    if (request.change > (kChangeIp | kChangePort)) {
        errors |= kStunErrorBadRequest;
    } else if ((request.change & kChangeIp) != 0 && second_server.address == 0) {
        errors |= kStunErrorNoSecondServer;
    }
    return errors;
}

}  // namespace

void reset_nat_server() {
    g_second_server.store({});
    g_last_requester.store({});
}

void ptPktCmnSet2ndSTUNServerInfo(Endpoint server) { g_second_server.store(server); }

std::optional<StunPeer> ptPktCmnGetSTUNReqPeerAddr() {
    if (!stun_procedure_ended()) return std::nullopt;
    return g_last_requester.load();
}

bool ptPktCmnCheckSTUNReqPeerNATEnv() { return g_last_requester.load().behind_nat(); }

void ptPktRxProcessSubCtlSTUNBindReq(const ReceivedPacket& packet) {
    const auto claimed = ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_SRC_ADDR);
    g_last_requester.store(claimed ? StunPeer{*claimed, packet.source} : StunPeer{});

    const BindRequest request = parse_request(packet.sub_control_tlvs());
    const Endpoint second_server = g_second_server.load();
    uint16_t errors = find_errors(request, packet.source, second_server) | (claimed ? 0 : kStunErrorNoSource);
    if (errors == 0 && !request.well_formed()) errors = kStunErrorBadRequest;

    if (errors != 0) {
        ptPktTxMakeAndSendSTUNBindErrRepMsg(packet.source, errors);
    } else if ((request.change & kChangeIp) != 0) {
        const auto change = static_cast<uint16_t>(request.change & ~kChangeIp);
        ptPktTxMakeAndSendSTUNBindReqMsg({second_server, packet.source, change});
    } else {
        // Unlike RFC 3489, "reflected from" repeats the response address.
        ptPktTxMakeAndSendSTUNBindRepMsg({.destination = request.response_address.value_or(packet.source),
                                          .mapped = packet.source,
                                          .changed = {second_server.address, PT_MC_PORT},
                                          .reflected_from = request.response_address},
                                         (request.change & kChangePort) != 0);
    }
}

}  // namespace gw::syslink
