// Where packets wait for their acknowledgement: a ring that is filled at one end and drained at the other, and the
// heap when that is full. A resend moves its record to the fill end, so that no record pins the ring for long.
//
// Reserve, fill, then register or cancel, all under one hold of the transmit lock.
#pragma once

#include "app/syslink/packet.h"

namespace gw::syslink {

struct PtPktTxSendDesc {
    static constexpr uint16_t kMacKnown = 0x01;
    static constexpr uint16_t kMulticast = 0x02;

    int32_t siSocket = -1;
    uint32_t ulDstIPAddr = 0;
    uint16_t usDstPort = 0;
    MacAddress aucDstMAC{};
    uint16_t usDstFlags = 0;
    uint16_t usPktLen = 0;
};

// The datagram follows it in memory.
struct PtPktTxRBufNode {
    static constexpr uint16_t kUnregistered = 0xFFFF;
    static constexpr uint32_t kNoLink = 0xFFFFFFFF;

    uint16_t usState = kUnregistered;  // else the packet's sequence number
    uint16_t usSize = 0;
    uint16_t usRetries = 0;
    uint16_t usInterval = 0;

    // The ring's records in order of age, as offsets into it.
    uint32_t pPrev = kNoLink;
    uint32_t pNext = kNoLink;

    PtPktTxSendDesc send;

    [[nodiscard]] MutableBytes datagram() { return {reinterpret_cast<uint8_t*>(this + 1), send.usPktLen}; }
};

inline constexpr size_t kRecordOverhead = 52;
inline constexpr size_t kMaxRecord = 1076;
static_assert(sizeof(PtPktTxRBufNode) == 36 && sizeof(PtPktTxRBufNode) + PtPktHeader::kSize <= kRecordOverhead);

constexpr size_t record_size(size_t payload_length) { return (payload_length + kRecordOverhead + 3) & ~size_t{3}; }

// Both drop every record.
void ptPktTxInitRBuf();
void ptPktTxTermRBuf();

// A record with its size and its datagram's length set; null when it is too large or there is no memory.
[[nodiscard]] PtPktTxRBufNode* ptPktTxRBufReserveSpace(size_t payload_length);
void ptPktTxRBufCancelReservedSpace(PtPktTxRBufNode& record);
void ptPktTxRBufRegisterWithReservedSpace(PtPktTxRBufNode& record);

// A registered copy, or null. The caller removes the old record.
[[nodiscard]] PtPktTxRBufNode* ptPktTxRBufInsertNode(PtPktTxRBufNode& record);
void ptPktTxRBufRemoveNode(PtPktTxRBufNode& record);

struct BufferUse {
    size_t ring_bytes = 0;  // from the drain end to the fill end
    size_t heap_records = 0;

    bool operator==(const BufferUse&) const = default;
};
[[nodiscard]] BufferUse retransmission_buffer_use();

}  // namespace gw::syslink
