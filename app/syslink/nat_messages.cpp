#include "app/syslink/nat_messages.h"

#include "app/syslink/sender.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack.h"

namespace gw::syslink {
namespace {

constexpr uint8_t kFamilyIpv4 = 1;
constexpr uint8_t kAddressLength = 8;

// The longest message is a bind reply with five addresses.
using Payload = std::array<uint8_t, 2 + 5 * (2 + kAddressLength)>;

void ptPktCmnSetSTUNAddrTLV(ByteWriter& out, uint8_t type, Endpoint value) {
    out.u8(type).u8(kAddressLength).u8(0).u8(kFamilyIpv4).be16(value.port).be32(value.address);
}

void write_word_tlv(ByteWriter& out, uint8_t type, uint16_t value) { out.u8(type).u8(2).be16(value); }

void ptPktCmnSetSTUNChangeReqTLV(ByteWriter& out, uint16_t change) {
    write_word_tlv(out, PT_STUN_TLV_CHANGE_REQ, change);
}

void ptPktCmnSetSTUNErrCodeTLV(ByteWriter& out, uint16_t errors) {
    write_word_tlv(out, PT_STUN_TLV_ERROR_CODE, errors);
}

std::optional<uint16_t> read_word_tlv(Bytes tlvs, uint8_t type) {
    auto value = find_element(tlvs, type, 2);
    if (!value) return std::nullopt;
    return value->be16();
}

ByteWriter begin_message(Payload& payload, uint8_t message, Endpoint destination) {
    ByteWriter out{payload};
    out.u8(raw(SubControl::kNatTest)).u8(message);
    ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_SRC_ADDR, {g_ulPtLocalIPAddr, ptPktRxGetSigPort()});
    ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_DST_ADDR, destination);
    return out;
}

Bytes ptPktCmnMakeSTUNBindReqMsg(Payload& payload, const BindRequest& request) {
    ByteWriter out = begin_message(payload, PT_STUN_BIND_REQ, request.server);
    if (request.response_address) ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_RESPONSE_ADDR, *request.response_address);
    if (request.change != 0) ptPktCmnSetSTUNChangeReqTLV(out, request.change);
    return out.written();
}

Bytes ptPktCmnMakeSTUNBindRepMsg(Payload& payload, const BindReply& reply) {
    ByteWriter out = begin_message(payload, PT_STUN_BIND_REP, reply.destination);
    ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_MAPPED_ADDR, reply.mapped);
    ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_CHANGED_ADDR, reply.changed);
    if (reply.reflected_from) ptPktCmnSetSTUNAddrTLV(out, PT_STUN_TLV_REFLECTED_FROM, *reply.reflected_from);
    return out.written();
}

Bytes ptPktCmnMakeSTUNBindErrRepMsg(Payload& payload, Endpoint destination, uint16_t errors) {
    ByteWriter out = begin_message(payload, PT_STUN_BIND_ERR_REP, destination);
    ptPktCmnSetSTUNErrCodeTLV(out, errors);
    return out.written();
}

bool send(OutgoingMessage message, Endpoint destination, Bytes payload, bool via_multicast_socket) {
    const PtAddrInfo to{destination};
    message.address_info = to.bytes();
    message.payload = payload;
    return ptPktTxMakeAndSendPkt(message, PT_PKT_FLAG_NEED_ACK | PT_PKT_FLAG_SUBCTL, {via_multicast_socket});
}

constexpr OutgoingMessage kRequest{PT_MSGQ_OBJ_APP_MAIN, PtMessage::GenReq, PT_SUBMSG_STUN_REQ};
constexpr OutgoingMessage kReply{PT_MSGQ_OBJ_PROT_RX, PtMessage::GenRep, PT_SUBMSG_STUN_REP};

}  // namespace

std::optional<Endpoint> ptPktCmnGetSTUNAddrTLV(Bytes tlvs, uint8_t type) {
    auto value = find_element(tlvs, type, kAddressLength);
    if (!value) return std::nullopt;
    value->skip(1);
    if (value->u8() != kFamilyIpv4) return std::nullopt;
    const uint16_t port = value->be16();
    return Endpoint{value->be32(), port};
}

std::optional<uint16_t> ptPktCmnGetSTUNChangeReqTLV(Bytes tlvs) { return read_word_tlv(tlvs, PT_STUN_TLV_CHANGE_REQ); }

std::optional<uint16_t> ptPktCmnGetSTUNErrCodeTLV(Bytes tlvs) { return read_word_tlv(tlvs, PT_STUN_TLV_ERROR_CODE); }

bool ptPktTxMakeAndSendSTUNBindReqMsg(const BindRequest& request, bool via_multicast_socket) {
    Payload payload;
    return request.well_formed() &&
           send(kRequest, request.server, ptPktCmnMakeSTUNBindReqMsg(payload, request), via_multicast_socket);
}

bool ptPktTxMakeAndSendSTUNBindRepMsg(const BindReply& reply, bool via_multicast_socket) {
    Payload payload;
    return reply.mapped.address != 0 &&
           send(kReply, reply.destination, ptPktCmnMakeSTUNBindRepMsg(payload, reply), via_multicast_socket);
}

bool ptPktTxMakeAndSendSTUNBindErrRepMsg(Endpoint destination, uint16_t errors, bool via_multicast_socket) {
    Payload payload;
    return send(kReply, destination, ptPktCmnMakeSTUNBindErrRepMsg(payload, destination, errors), via_multicast_socket);
}

}  // namespace gw::syslink
