#include "app/syslink/sender.h"

#include <mutex>
#include <new>

#include "app/core/net/raw_sender.h"
#include "app/syslink/authenticator.h"
#include "app/syslink/gwlnk_view.h"
#include "app/syslink/hooks.h"
#include "app/syslink/nat_client.h"
#include "app/syslink/nat_messages.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/sockets.h"
#include "app/syslink/stack.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

using Record = PtPktTxRBufNode;

// A packet leaves at 0, 300, 470, 660 and 870 ms, and is given up at 1100.
constexpr uint16_t kResends = 4;
constexpr uint16_t kFirstWaitMs = 300;
constexpr uint16_t kBaseIntervalMs = 150;
constexpr uint16_t kIntervalStepMs = 20;

// The transmit lock: guards the two below and the contents of every record.
std::mutex g_tPktTxSema;
uint16_t g_sequence = 0;
alignas(Record) std::array<uint8_t, record_size(kMaxPayload)> g_unacknowledged_record;

// 65535 is left out: it stands for "no reference".
uint16_t ptPktTxGetNextSeqNoInc() {
    if (++g_sequence == kNoReference) g_sequence = 0;
    return g_sequence;
}

uint8_t ptPktTxGetHeaderSndrType(uint8_t sender) {
    return sender == PT_MSGQ_OBJ_APP_MAIN || sender >= PT_MSGQ_OBJ_PROT_TX ? kSenderBoard : 0;
}

PtPktClass ptPktTxGetHdrMsgTypeGenCmd(uint32_t sub) {
    return sub == PT_SUBMSG_PPPP_CMD || sub == PT_SUBMSG_PPPP_CMD_ALT ? PT_PKT_CLASS_PPPP : PT_PKT_CLASS_NONE;
}

bool is_ack_or_nak(uint32_t sub) { return sub >= PT_SUBMSG_ACK && sub <= PT_SUBMSG_NAK_ALT; }

PtPktClass ptPktTxGetHdrMsgTypeGenEvt(uint32_t sub) {
    if (is_ack_or_nak(sub)) return PT_PKT_CLASS_CONTROL;
    return sub == PT_SUBMSG_PPPP_EVT || sub == PT_SUBMSG_PPPP_EVT_ALT ? PT_PKT_CLASS_PPPP : PT_PKT_CLASS_NONE;
}

PtPktClass general_if(bool allowed) { return allowed ? PT_PKT_CLASS_GENERAL : PT_PKT_CLASS_NONE; }

bool may_send_parameters(uint8_t sender) { return sender == PT_MSGQ_OBJ_APP_MAIN || sender == PT_MSGQ_OBJ_PROT_RX; }

PtPktClass ptPktTxGetHdrMsgTypeGenReq(uint32_t sub, uint8_t sender) {
    switch (sub) {
        case PT_SUBMSG_ECHO_REQ:
        case PT_SUBMSG_STUN_REQ: return general_if(sender == PT_MSGQ_OBJ_APP_MAIN);
        case PT_SUBMSG_PARAM_REQ_UC:
        case PT_SUBMSG_PARAM_REQ_MC: return general_if(may_send_parameters(sender));
        case PT_SUBMSG_PPPP_REQ:
        case PT_SUBMSG_PPPP_REQ_ALT: return PT_PKT_CLASS_PPPP;
        default: return PT_PKT_CLASS_NONE;
    }
}

PtPktClass ptPktTxGetHdrMsgTypeGenRep(uint32_t sub, uint8_t sender) {
    switch (sub) {
        case PT_SUBMSG_ECHO_REP:
        case PT_SUBMSG_STUN_REP: return general_if(sender == PT_MSGQ_OBJ_PROT_RX);
        case PT_SUBMSG_PARAM_REP_UC:
        case PT_SUBMSG_PARAM_REP_MC: return general_if(may_send_parameters(sender));
        case PT_SUBMSG_PPPP_REP:
        case PT_SUBMSG_PPPP_REP_ALT: return PT_PKT_CLASS_PPPP;
        default: return PT_PKT_CLASS_NONE;
    }
}

PtPktClass ptPktTxGetHdrMsgTypeGenCtl(uint8_t sender) {
    return sender == PT_MSGQ_OBJ_PROT_TX || sender == PT_MSGQ_OBJ_PROT_RX ? PT_PKT_CLASS_CONTROL : PT_PKT_CLASS_NONE;
}

PtPktClass class_of(const OutgoingMessage& message) {
    const bool plain_send = message.sub == PT_SUBMSG_TX_UC || message.sub == PT_SUBMSG_TX_MC;
    if (plain_send && message.code <= PtMessage::GenRep) return ptPktTxGetHdrMsgTypeGenCtl(message.sender);

    switch (message.code) {
        case PtMessage::GenCmd: return ptPktTxGetHdrMsgTypeGenCmd(message.sub);
        case PtMessage::GenEvt: return ptPktTxGetHdrMsgTypeGenEvt(message.sub);
        case PtMessage::GenReq: return ptPktTxGetHdrMsgTypeGenReq(message.sub, message.sender);
        case PtMessage::GenRep: return ptPktTxGetHdrMsgTypeGenRep(message.sub, message.sender);
        case PtMessage::MPPPEvt:
        case PtMessage::MPPPReq:
        case PtMessage::MPPPRep: return plain_send ? PT_PKT_CLASS_MPPP : PT_PKT_CLASS_NONE;
        default: return PT_PKT_CLASS_NONE;
    }
}

bool takes_partial_authenticator(const PtPktHeader& header, Bytes payload) {
    if (header.message_class() == PT_PKT_CLASS_PPPP) return true;
    return header.message_class() == PT_PKT_CLASS_MPPP && GwlnkView{payload}.marker == GwlnkView::kMarker &&
           g_ucKORBProtVersion >= kVersionWithPartialMac;
}

// All but the sequence number and the seals.
std::optional<PtPktHeader> ptPktTxSetPktHeader(const OutgoingMessage& message, uint8_t flags) {
    const auto type = ptPktTxGetHeaderMsgType(message);
    if (!type || message.payload.size() > kMaxPayload) return std::nullopt;

    PtPktHeader header{PT_PROT_VERSION, ptPktTxGetHeaderSndrType(message.sender), *type, flags};
    if (is_ack_or_nak(message.sub) && message.payload.size() == sizeof header.RefSeqNo) {
        header.RefSeqNo = ByteReader{message.payload}.le16();
    } else {
        header.RefSeqNo = kNoReference;
        header.Length = static_cast<uint16_t>(message.payload.size());
    }
    if (takes_partial_authenticator(header, message.payload)) header.Flags |= PT_PKT_FLAG_PART_MAC;
    return header;
}

void ptPktTxSetDestAddr(PtPktTxSendDesc& send, const Destination& destination, bool multicast) {
    send.ulDstIPAddr = destination.address;
    send.usDstPort = destination.port.value_or(multicast ? PT_MC_PORT : PT_SIG_PORT);
    if (multicast) send.usDstFlags |= PtPktTxSendDesc::kMulticast;

    if (const auto mac = destination.mac ? destination.mac : GetKorb_MacSearch(destination.address)) {
        send.aucDstMAC = *mac;
        send.usDstFlags |= PtPktTxSendDesc::kMacKnown;
    }
}

// The address from which the receiver will see the packet come.
uint32_t apparent_source(const Packet& packet, const TransmitOptions& options) {
    if (g_blPtSTUNEnabled && packet.sub_control() != SubControl::kNatTest) {
        if (options.known_as && !packet.header.has(PT_PKT_FLAG_SUBCTL)) return *options.known_as;
        if (const uint32_t mapped = g_ulPtMappedSigIPAddr) return mapped;
    }
    return g_ulPtLocalIPAddr;
}

Record* ptPktTxPreparePktBuf(const PtPktHeader& header) {
    if (header.has(PT_PKT_FLAG_NEED_ACK)) return ptPktTxRBufReserveSpace(header.Length);

    auto* record = new (g_unacknowledged_record.data()) Record;
    record->send.usPktLen = static_cast<uint16_t>(PtPktHeader::kSize + header.Length);
    return record;
}

// Callers pass over a failure: it is one more way of losing a datagram.
int ptPktTxSendPkt(Record& record) {
    const PtPktTxSendDesc& send = record.send;
    if (send.usDstFlags == PtPktTxSendDesc::kMacKnown) {
        return core::sendtomac(send.siSocket, core::Interface::kEth0, record.datagram(), 0,
                               core::set_sockaddr(send.ulDstIPAddr, send.usDstPort), send.aucDstMAC);
    }
    return send_datagram(send.siSocket, record.datagram(), {send.ulDstIPAddr, send.usDstPort});
}

void ptPktTxReTxTmrCB(PtTmrID id, uint32_t key, uintptr_t stored);

std::optional<PtTmrArmed> arm(Record& record, uint32_t milliseconds, PtTmrInsertMode mode) {
    return ptTmrRegister({.milliseconds = milliseconds,
                          .param1 = retransmission_key(record.usState),
                          .param2 = reinterpret_cast<uintptr_t>(&record),
                          .callback = ptPktTxReTxTmrCB,
                          .mode = mode,
                          .destination = record.send.ulDstIPAddr});
}

void ptPktTxRegTmrAndSendPkt(Record& record) {
    record.usRetries = kResends;
    record.usInterval = kBaseIntervalMs;
    ptPktTxRBufRegisterWithReservedSpace(record);

    const auto armed = arm(record, kFirstWaitMs, PT_TMR_INS_RETX);
    if (armed && armed->result == PT_TMR_RES_RETX_QUEUED) {
        ++record.usRetries;  // its first sending will be the timer's
        return;
    }
    ptPktTxSendPkt(record);
    if (!armed) ptPktTxRBufRemoveNode(record);
}

void resend(Record& record) {
    ptPktTxSendPkt(record);

    Record* copy = ptPktTxRBufInsertNode(record);
    if (copy == nullptr) return;
    --copy->usRetries;
    copy->usInterval += kIntervalStepMs;
    if (!arm(*copy, copy->usInterval, PT_TMR_INS_RETX_REARM)) ptPktTxRBufRemoveNode(*copy);
}

bool is_bind_request(const Packet& packet) {
    return packet.sub_control() == SubControl::kNatTest && packet.sub_control_code() == PT_STUN_BIND_REQ;
}

void ptPktTxReTxTmrCB(PtTmrID /*id*/, uint32_t /*key*/, uintptr_t stored) {
    std::unique_lock lock{g_tPktTxSema};
    Record& record = *reinterpret_cast<Record*>(stored);
    const bool given_up = record.usRetries == 0;
    const bool bind_request_lost = given_up && is_bind_request(Packet{record.datagram()});
    if (!given_up) resend(record);
    ptPktTxRBufRemoveNode(record);
    lock.unlock();

    if (bind_request_lost && g_blPtSTUNEnabled) stun_request_lost();
}

// The lock makes an early acknowledgement wait until the packet's sender has let go of the record.
void ptPktTxRBufRemoveNodeByUITxRBuf(uintptr_t stored) {
    const std::lock_guard lock{g_tPktTxSema};
    ptPktTxRBufRemoveNode(*reinterpret_cast<Record*>(stored));
}

}  // namespace

void ptPktTxInitPPrcVar() {
    const std::lock_guard lock{g_tPktTxSema};
    g_sequence = 0;
}

std::optional<uint8_t> ptPktTxGetHeaderMsgType(const OutgoingMessage& message) {
    constexpr std::array kKinds{PT_PKT_KIND_CMD, PT_PKT_KIND_EVT, PT_PKT_KIND_REQ, PT_PKT_KIND_REP};

    const PtPktClass message_class = class_of(message);
    if (message_class == PT_PKT_CLASS_NONE) return std::nullopt;
    return message_type(message_class, kKinds[raw(message.code) % kKinds.size()]);
}

bool ptPktTxMakeAndSendPkt(const OutgoingMessage& message, uint8_t flags, TransmitOptions options) {
    const auto destination = parse_address_info(message.address_info);
    auto header = ptPktTxSetPktHeader(message, flags);
    if (!destination || !header) return false;

    const std::lock_guard lock{g_tPktTxSema};
    Record* record = ptPktTxPreparePktBuf(*header);
    if (record == nullptr) return false;
    record->send.siSocket = options.via_multicast_socket ? g_siPktRxMCSocket : g_siPktRxSocket;
    ptPktTxSetDestAddr(record->send, *destination, header->has(PT_PKT_FLAG_MC));

    const MutableBytes datagram = record->datagram();
    ByteWriter out{datagram};
    header->SeqNo = ptPktTxGetNextSeqNoInc();
    header->write(out);
    out.bytes(message.payload.first(header->Length));
    ptPktTxSetChecksum(datagram);
    ptPktTxSetMAC(datagram, apparent_source(Packet{datagram}, options));

    if (header->has(PT_PKT_FLAG_NEED_ACK)) {
        ptPktTxRegTmrAndSendPkt(*record);
    } else {
        ptPktTxSendPkt(*record);
    }
    return true;
}

uint16_t ptPktTxGetCurMsgSeqNo() {
    const std::lock_guard lock{g_tPktTxSema};
    return g_sequence;
}

bool ptTmrKillReTxDrct(uint16_t sequence, uint32_t peer) {
    const auto stored = ptTmrKillReTx(sequence, peer, true);
    if (stored) ptPktTxRBufRemoveNodeByUITxRBuf(*stored);
    return stored.has_value();
}

}  // namespace gw::syslink
