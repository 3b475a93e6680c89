// Builds, sends and resends every packet of this board. Any thread may call it.
//
// Locks are taken in this order: the NAT client's, the transmit lock, the retransmission buffers', the timers'.
#pragma once

#include "app/syslink/packet.h"
#include "app/syslink/queue/message.h"

namespace gw::syslink {

// A form-3 message for the transmit side, whether it came through the queue or not. The payload of an acknowledgement
// or nak is the sequence number that it answers, in the machine's byte order.
struct OutgoingMessage {
    uint8_t sender = PT_MSGQ_OBJ_APP_MAIN;
    PtMessage code = PtMessage::GenCmd;
    uint32_t sub = 0;
    Bytes address_info;
    Bytes payload;
};

struct TransmitOptions {
    bool via_multicast_socket = false;

    // The address under which the peer says it knows this board; keys the authenticator.
    std::optional<uint32_t> known_as;
};

// Resets the sequence number.
void ptPktTxInitPPrcVar();

// True when the packet was sent, or is held until its destination has answered the one before.
[[nodiscard]] bool ptPktTxMakeAndSendPkt(const OutgoingMessage& message, uint8_t flags, TransmitOptions options = {});

// None for a message that maps to no packet.
[[nodiscard]] std::optional<uint8_t> ptPktTxGetHeaderMsgType(const OutgoingMessage& message);

// The number of the last packet built.
[[nodiscard]] uint16_t ptPktTxGetCurMsgSeqNo();

// On an acknowledgement from `peer`: frees its packet and lets the next one go. Receive thread only.
bool ptTmrKillReTxDrct(uint16_t sequence, uint32_t peer);

}  // namespace gw::syslink
