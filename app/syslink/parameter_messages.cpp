#include "app/syslink/parameter_messages.h"

#include <algorithm>

#include "app/syslink/sender.h"
#include "app/syslink/stack.h"

namespace gw::syslink {
namespace {

constexpr std::array<uint8_t, 6> kRequests{PT_PARAM_PRESENCE_REQ,  PT_PARAM_SESSION_START_REQ, PT_PARAM_SESSION_END_REQ,
                                           PT_PARAM_VALUE_SET_REQ, PT_PARAM_VALUE_GET_REQ,     PT_PARAM_RESTART_REQ};
constexpr std::array<uint8_t, 6> kReplies{PT_PARAM_PRESENCE_REP,  PT_PARAM_SESSION_START_REP, PT_PARAM_SESSION_END_REP,
                                          PT_PARAM_VALUE_SET_REP, PT_PARAM_VALUE_GET_REP,     PT_PARAM_RESTART_REP};
constexpr int kHeaderTlvs = 7;

struct NodeTlvs {
    uint8_t device_type, mac, address;
};
constexpr NodeTlvs kAddressee{PT_PARAM_TLV_DST_DEV_TYPE, PT_PARAM_TLV_DST_MAC, PT_PARAM_TLV_DST_IP};
constexpr NodeTlvs kSender{PT_PARAM_TLV_SRC_DEV_TYPE, PT_PARAM_TLV_SRC_MAC, PT_PARAM_TLV_SRC_IP};

// A reader that gives zeros when the TLV is absent.
ByteReader ptPktCmnGetParamTLV(Bytes tlvs, uint8_t type, size_t length) {
    return find_element(tlvs, type, length).value_or(ByteReader{{}});
}

ParamNode read_node(Bytes tlvs, NodeTlvs types) {
    return {ptPktCmnGetParamTLV(tlvs, types.device_type, 2).be16(), ptPktCmnGetParamTLV(tlvs, types.mac, 6).array<6>(),
            ptPktCmnGetParamTLV(tlvs, types.address, 4).be32()};
}

// Gives the writer, for the value to follow.
ByteWriter& ptPktCmnSetParamTLV(ByteWriter& out, uint8_t type, uint8_t length) { return out.u8(type).u8(length); }

void write_node(ByteWriter& out, const ParamNode& node, NodeTlvs types) {
    ptPktCmnSetParamTLV(out, types.device_type, 2).be16(node.device_type);
    ptPktCmnSetParamTLV(out, types.mac, 6).bytes(node.mac);
    ptPktCmnSetParamTLV(out, types.address, 4).be32(node.address);
}

void ptPktCmnSetParamHeader(ByteWriter& out, const ParamHeader& header) {
    ptPktCmnSetParamTLV(out, PT_PARAM_TLV_SESSION_ID, 2).be16(header.session_id);
    write_node(out, header.addressee, kAddressee);
    write_node(out, header.sender, kSender);
}

}  // namespace

bool is_parameter_request(uint8_t code) { return std::count(kRequests.begin(), kRequests.end(), code) != 0; }

bool is_parameter_reply(uint8_t code) { return std::count(kReplies.begin(), kReplies.end(), code) != 0; }

ParamNode this_board() { return {ptPktCmnGetParamMyDevType(), g_oPtLocalMacAddr.load(), g_ulPtLocalIPAddr}; }

ParamMessage ptPktCmnGetParamHeader(Bytes tlvs) {
    Bytes body = tlvs;
    for (int count = 0; count < kHeaderTlvs; ++count) {
        ByteReader in{body};
        const uint8_t type = in.u8();
        in.skip(in.u8());
        if (!in.ok() || type < PT_PARAM_TLV_SESSION_ID || type > PT_PARAM_TLV_SRC_IP) break;
        body = in.rest();
    }

    const Bytes header = tlvs.first(tlvs.size() - body.size());
    const uint16_t session_id = ptPktCmnGetParamTLV(header, PT_PARAM_TLV_SESSION_ID, 2).be16();
    return {{session_id, read_node(header, kAddressee), read_node(header, kSender)}, body};
}

ParamPayload ptPktCmnMakeParamGeneralMsg(PtParamCode code, uint16_t session_id, const ParamNode& addressee, bool mode) {
    ParamPayload payload{};
    ByteWriter out{payload};
    out.u8(raw(SubControl::kParameters)).u8(code);
    ptPktCmnSetParamHeader(out, {session_id, addressee, this_board()});
    ptPktCmnSetParamTLV(out, is_parameter_request(code) ? PT_PARAM_TLV_REPLY_MODE : PT_PARAM_TLV_RESULT, 1)
        .u8(mode ? 0 : 1);
    return payload;
}

bool ptPktTxSendParamFormatedMsg(Bytes message, Endpoint destination, bool from_application) {
    ByteReader in{message};
    const SubControl protocol{in.u8()};
    const uint8_t code = in.u8();
    const bool request = is_parameter_request(code);
    if (protocol != SubControl::kParameters || !(request || is_parameter_reply(code))) return false;

    const bool multicast = is_multicast(destination.address);
    const uint32_t request_sub = multicast ? PT_SUBMSG_PARAM_REQ_MC : PT_SUBMSG_PARAM_REQ_UC;
    const uint32_t reply_sub = multicast ? PT_SUBMSG_PARAM_REP_MC : PT_SUBMSG_PARAM_REP_UC;
    const PtAddrInfo to{destination};
    const OutgoingMessage outgoing{from_application ? PT_MSGQ_OBJ_APP_MAIN : PT_MSGQ_OBJ_PROT_RX,
                                   request ? PtMessage::GenReq : PtMessage::GenRep, request ? request_sub : reply_sub,
                                   to.bytes(), message};

    // Peers expect these without PT_PKT_FLAG_MC, even on the group.
    return ptPktTxMakeAndSendPkt(outgoing, PT_PKT_FLAG_SUBCTL | (multicast ? 0 : PT_PKT_FLAG_NEED_ACK));
}

}  // namespace gw::syslink
