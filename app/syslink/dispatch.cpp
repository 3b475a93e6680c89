/*
 * Takes each received datagram through a fixed series of gates: size, multicast ownership,
 * validity, room in the application's queue, acknowledgement and duplicate check. What passes goes
 * either to the application or to the stack's own handlers, never to both. The choice is computed
 * before the acknowledgement goes out, because it determines whether the packet can be accepted.
 * Answers to the acknowledgement flag are sent directly, while echo replies go through the
 * transmit queue.
 */
#include "app/syslink/dispatch.h"

#include <tuple>

#include "app/syslink/authenticator.h"
#include "app/syslink/delivery.h"
#include "app/syslink/duplicate_check.h"
#include "app/syslink/gwlnk_view.h"
#include "app/syslink/nat_client.h"
#include "app/syslink/nat_messages.h"
#include "app/syslink/nat_server.h"
#include "app/syslink/parameter_session.h"
#include "app/syslink/queue/queues.h"
#include "app/syslink/sender.h"
#include "app/syslink/stack.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

bool ptPktRxCheckMCPktOwnership(const ReceivedPacket& packet) {
    // Multicast leaves by the unicast socket, whose loop-back is on: the board hears its own registration.
    if (packet.source.address == g_ulPtLocalIPAddr &&
        packet.header.MsgType == message_type(PT_PKT_CLASS_MPPP, PT_PKT_KIND_EVT)) {
        return false;
    }

    // A call ID assignment goes to the whole group but is meant for one board, so it counts only
    // with this board's MAC; one without a MAC element is ignored. Other multicast messages are
    // for everyone.
    const GwlnkView message{packet.payload};
    if (message.code != GwlnkView::kCallIdSet) return true;
    auto mac = find_element(message.body, GwlnkView::kMacElement, sizeof(MacAddress));
    return mac && mac->array<6>() == g_oPtLocalMacAddr.load();
}

// Answers go to the address and port the packet was seen to come from, whatever it says about
// itself.
PtAddrInfo ptPktRxMakeAddrInfo(const ReceivedPacket& packet) { return PtAddrInfo{packet.source}; }

// A NAT-test message says where it was sent to. Behind NAT that is where the answer will seem to come from.
std::optional<uint32_t> address_known_to_peer(const ReceivedPacket& packet) {
    if (packet.header.Version < kVersionWithPartialMac || packet.sub_control() != SubControl::kNatTest) {
        return std::nullopt;
    }
    const auto target = ptPktCmnGetSTUNAddrTLV(packet.sub_control_tlvs(), PT_STUN_TLV_DST_ADDR);
    // If the target is the local address, nothing was translated on the way and no substitute is
    // needed.
    if (!target || target->address == g_ulPtLocalIPAddr) return std::nullopt;
    return target->address;
}

void ptPktRxCheckAndSendAckNak(const ReceivedPacket& packet, bool valid) {
    const PtPktHeader& header = packet.header;
    if (!header.has(PT_PKT_FLAG_NEED_ACK)) return;

    const PtAddrInfo to = ptPktRxMakeAddrInfo(packet);
    const OutgoingMessage answer{PT_MSGQ_OBJ_PROT_RX, PtMessage::GenEvt, valid ? PT_SUBMSG_ACK : PT_SUBMSG_NAK,
                                 to.bytes(), bytes_of(header.SeqNo)};
    // The answer repeats the partial flag of the packet, so it is authenticated over the same
    // extent as what it answers.
    const uint8_t flags = (valid ? PT_PKT_FLAG_ACK : PT_PKT_FLAG_NAK) | (header.Flags & PT_PKT_FLAG_PART_MAC);
    // A failed send is ignored: the peer hears nothing and repeats the packet, which brings
    // another answer.
    std::ignore = ptPktTxMakeAndSendPkt(answer, flags, {packet.on_multicast_socket, address_known_to_peer(packet)});
}

// The KORB is known by its sender type, not by its address: a board must be found before it knows that.
std::optional<Delivery> ptPktRxProcessMPPPMsg(const ReceivedPacket& packet) {
    if (!packet.header.from_korb()) return std::nullopt;

    const uint32_t sub = packet.header.has(PT_PKT_FLAG_MC) ? PT_SUBMSG_RX_MC : PT_SUBMSG_RX_UC;
    switch (packet.header.kind()) {
        case PT_PKT_KIND_CMD: return Delivery{PtMessage::MPPPCmd, sub, packet.payload};
        case PT_PKT_KIND_REQ: return Delivery{PtMessage::MPPPReq, sub, packet.payload};
        case PT_PKT_KIND_REP: return Delivery{PtMessage::MPPPRep, sub, packet.payload};
        // An event is not for the application, and the stack has no handler for this class, so it
        // ends here.
        default: return std::nullopt;
    }
}

// The mirror of the MPPP rule: here a packet from the KORB is refused. The payload is a view into
// the packet and must be used while that lasts.
std::optional<Delivery> ptPktRxProcessPPPPMsg(const ReceivedPacket& packet) {
    if (packet.header.from_korb()) return std::nullopt;

    switch (packet.header.kind()) {
        case PT_PKT_KIND_CMD: return Delivery{PtMessage::GenCmd, PT_SUBMSG_PPPP_CMD, packet.payload};
        case PT_PKT_KIND_EVT: return Delivery{PtMessage::GenEvt, PT_SUBMSG_PPPP_EVT_RX, packet.payload};
        case PT_PKT_KIND_REQ: return Delivery{PtMessage::GenReq, PT_SUBMSG_PPPP_REQ_RX, packet.payload};
        case PT_PKT_KIND_REP: return Delivery{PtMessage::GenRep, PT_SUBMSG_PPPP_REP_RX, packet.payload};
        default: return std::nullopt;
    }
}

enum class General : uint8_t { kNothing, kEchoRequest, kEchoReply, kNatTest, kParameters };

// Shared by general_delivery and ptPktRxProcessGeneralMsg, so that both judge a packet alike. The
// echo flags are tested before the sub-control type and therefore win over it.
General classify_general(const Packet& packet) {
    const PtPktHeader& header = packet.header;
    if (header.kind() != PT_PKT_KIND_REQ && header.kind() != PT_PKT_KIND_REP) return General::kNothing;
    if (header.kind() == PT_PKT_KIND_REQ && header.has(PT_PKT_FLAG_ECHO_REQ)) return General::kEchoRequest;
    if (header.kind() == PT_PKT_KIND_REP && header.has(PT_PKT_FLAG_ECHO_REP)) return General::kEchoReply;
    // With NAT tests switched off, such a message falls through to the last line and comes out as
    // kNothing.
    if (packet.sub_control() == SubControl::kNatTest && g_blPtSTUNEnabled) return General::kNatTest;
    return packet.sub_control() == SubControl::kParameters ? General::kParameters : General::kNothing;
}

std::optional<Delivery> general_delivery(const ReceivedPacket& packet) {
    switch (classify_general(packet)) {
        case General::kEchoReply: return Delivery{PtMessage::GenRep, PT_SUBMSG_ECHO_REP_RX, packet.payload};
        // The notice may be absent; the packet then goes on to ptPktRxProcessSubCtlParamMsg.
        case General::kParameters: return parameter_notice(packet);
        default: return std::nullopt;
    }
}

// What the application is to get of a packet. It changes nothing: the answer decides whether the packet is taken.
std::optional<Delivery> delivery_for(const ReceivedPacket& packet) {
    switch (packet.header.message_class()) {
        case PT_PKT_CLASS_MPPP: return ptPktRxProcessMPPPMsg(packet);
        case PT_PKT_CLASS_PPPP: return ptPktRxProcessPPPPMsg(packet);
        case PT_PKT_CLASS_GENERAL: return general_delivery(packet);
        default: return std::nullopt;
    }
}

// RefSeqNo and the sender's address together identify the packet being answered; the port plays no
// part. ACK is tested first, so it wins if both flags are set.
void ptPktRxProcessControlEvt(const ReceivedPacket& packet) {
    if (packet.header.has(PT_PKT_FLAG_ACK)) {
        ptTmrKillReTxDrct(packet.header.RefSeqNo, packet.source.address);
    } else if (packet.header.has(PT_PKT_FLAG_NAK)) {
        ptTmrPrioReTx(packet.header.RefSeqNo, packet.source.address);
    }
}

void ptPktRxProcessControlMsg(const ReceivedPacket& packet) {
    if (packet.header.kind() == PT_PKT_KIND_EVT) ptPktRxProcessControlEvt(packet);
}

void ptPktRxSendEchoReply(const ReceivedPacket& packet) {
    // The payload goes back as it came. The send's result is dropped, so a reply that cannot be
    // queued is not tried again here.
    std::ignore =
        ptMsgQSendType3Msg(ptMsgQOpen(PT_MSGQ_OBJ_PROT_TX, PT_MSGQ_MODE_SND), PT_MSGQ_OBJ_PROT_RX, PtMessage::GenRep,
                           PT_SUBMSG_ECHO_REP, ptPktRxMakeAddrInfo(packet).bytes(), packet.payload);
}

void ptPktRxProcessSubCtlSTUNMsg(const ReceivedPacket& packet) {
    switch (packet.sub_control_code()) {
        case PT_STUN_BIND_REQ: ptPktRxProcessSubCtlSTUNBindReq(packet); break;
        case PT_STUN_BIND_REP: ptPktRxProcessSubCtlSTUNBindRep(packet); break;
        case PT_STUN_BIND_ERR_REP: ptPktRxProcessSubCtlSTUNBindErrRep(packet); break;
        default: break;
    }
}

// Echo replies are missing here because they always yield a delivery and so never reach this
// function.
void ptPktRxProcessGeneralMsg(const ReceivedPacket& packet) {
    switch (classify_general(packet)) {
        case General::kEchoRequest: ptPktRxSendEchoReply(packet); break;
        case General::kNatTest: ptPktRxProcessSubCtlSTUNMsg(packet); break;
        case General::kParameters: ptPktRxProcessSubCtlParamMsg(packet); break;
        default: break;
    }
}

// The packets that the stack handles itself.
void ptPktRxProcessMsg(const ReceivedPacket& packet) {
    switch (packet.header.message_class()) {
        case PT_PKT_CLASS_CONTROL: ptPktRxProcessControlMsg(packet); break;
        case PT_PKT_CLASS_GENERAL: ptPktRxProcessGeneralMsg(packet); break;
        default: break;
    }
}

// Only unicast commands count; a multicast one leaves the known version alone.
void learn_korb_version(const PtPktHeader& header) {
    if (header.from_korb() && header.MsgType == message_type(PT_PKT_CLASS_MPPP, PT_PKT_KIND_CMD) &&
        !header.has(PT_PKT_FLAG_MC)) {
        g_ucKORBProtVersion = header.Version;
    }
}

}  // namespace

void ptPktRxProcessPkt(const ReceivedPacket& packet) {
    const PtPktHeader& header = packet.header;
    // First of all, since the header fields mean nothing in a shorter datagram.
    if (packet.datagram.size() < PtPktHeader::kSize) return;
    // Ownership comes before validity, so a damaged multicast packet meant for another board draws
    // no NAK from this one.
    if (header.has(PT_PKT_FLAG_MC) && !ptPktRxCheckMCPktOwnership(packet)) return;
    if (!ptPktRxCheckPktValidity(packet)) {
        ptPktRxCheckAndSendAckNak(packet, false);
        return;
    }
    // Done before the room and duplicate checks, so even a packet that is then turned away updates
    // the version.
    learn_korb_version(header);

    const auto delivery = delivery_for(packet);
    if (header.has(PT_PKT_FLAG_NEED_ACK)) {
        // An acknowledgement is a promise to deliver. Without room the sender hears nothing, and tries again.
        if (delivery && !has_room_for(*delivery) && !is_duplicate(packet.source, header.SeqNo, header.Checksum)) return;
        ptPktRxCheckAndSendAckNak(packet, true);
        // The acknowledgement precedes this test on purpose: a repeat often means that the first
        // answer was lost, and the sender needs another. Packets that ask for no acknowledgement
        // are not checked for repeats.
        if (ptPktRxCheckDupMsg(packet.source, header.SeqNo, header.Checksum)) return;
    }

    if (delivery) {
        deliver(*delivery);
    } else {
        ptPktRxProcessMsg(packet);
    }
}

}  // namespace gw::syslink
