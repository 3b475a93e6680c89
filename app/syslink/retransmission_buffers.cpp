#include "app/syslink/retransmission_buffers.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace gw::syslink {
namespace {

using Record = PtPktTxRBufNode;

constexpr uint32_t kRingSize = 20480;
constexpr uint32_t kRingEnd = kRingSize - 1;

// Records are registered in the order of their places, so the oldest one is the drain end.
struct RingInfo {
    uint32_t first = Record::kNoLink;
    uint32_t last = Record::kNoLink;
    uint32_t fill = 0;

    [[nodiscard]] uint32_t drain() const { return first == Record::kNoLink ? fill : first; }
};

// Guards all that follows. Taken after the transmit lock.
std::mutex g_tRBufSema;
alignas(Record) std::array<uint8_t, kRingSize> g_aulTxStcRBuf;
RingInfo g_strTxStcRBufInfo;
std::map<const Record*, std::unique_ptr<uint8_t[]>> g_strTxDynRBufInfo;

Record& record_at(uint32_t offset) { return *std::launder(reinterpret_cast<Record*>(&g_aulTxStcRBuf[offset])); }

bool on_heap(const Record& record) { return g_strTxDynRBufInfo.contains(&record); }

// The fill end never catches up with the drain end, since that would look like an empty ring.
std::optional<uint32_t> ptPktTxStcGetAndAdvFillPtr(uint32_t size) {
    RingInfo& ring = g_strTxStcRBufInfo;
    const uint32_t drain = ring.drain();
    const bool wrapped = drain > ring.fill;

    uint32_t place = ring.fill;
    if ((wrapped ? drain : kRingEnd) - ring.fill <= size) {
        if (wrapped || drain <= size) return std::nullopt;
        place = 0;
    }
    ring.fill = place + size;
    return place;
}

Record* ptPktTxStcReserveSpace(uint32_t size) {
    const auto place = ptPktTxStcGetAndAdvFillPtr(size);
    return place ? new (&g_aulTxStcRBuf[*place]) Record : nullptr;
}

Record* ptPktTxDynReserveSpace(uint32_t size) {
    std::unique_ptr<uint8_t[]> block{new (std::nothrow) uint8_t[size]};
    if (!block) return nullptr;
    auto* record = new (block.get()) Record;
    g_strTxDynRBufInfo.emplace(record, std::move(block));
    return record;
}

void ptPktTxStcRegisterWithReservedSpace(Record& record) {
    RingInfo& ring = g_strTxStcRBufInfo;
    const auto offset = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(&record) - g_aulTxStcRBuf.data());
    record.pPrev = ring.last;
    record.pNext = Record::kNoLink;
    (ring.last == Record::kNoLink ? ring.first : record_at(ring.last).pNext) = offset;
    ring.last = offset;
}

void ptPktTxStcRemoveNode(Record& record) {
    if (record.usState == Record::kUnregistered) return;
    record.usState = Record::kUnregistered;

    RingInfo& ring = g_strTxStcRBufInfo;
    (record.pPrev == Record::kNoLink ? ring.first : record_at(record.pPrev).pNext) = record.pNext;
    (record.pNext == Record::kNoLink ? ring.last : record_at(record.pNext).pPrev) = record.pPrev;
}

}  // namespace

void ptPktTxInitRBuf() { ptPktTxTermRBuf(); }

void ptPktTxTermRBuf() {
    const std::lock_guard lock{g_tRBufSema};
    g_strTxStcRBufInfo = {};
    g_strTxDynRBufInfo.clear();
}

Record* ptPktTxRBufReserveSpace(size_t payload_length) {
    if (payload_length > kMaxRecord - kRecordOverhead) return nullptr;
    const auto size = static_cast<uint16_t>(record_size(payload_length));

    const std::lock_guard lock{g_tRBufSema};
    Record* record = ptPktTxStcReserveSpace(size);
    if (record == nullptr) record = ptPktTxDynReserveSpace(size);
    if (record == nullptr) return nullptr;
    record->usSize = size;
    record->send.usPktLen = static_cast<uint16_t>(PtPktHeader::kSize + payload_length);
    return record;
}

// A place in the ring that never enters the list is passed by the drain end like a removed record's.
void ptPktTxRBufCancelReservedSpace(Record& record) {
    const std::lock_guard lock{g_tRBufSema};
    g_strTxDynRBufInfo.erase(&record);
}

void ptPktTxRBufRegisterWithReservedSpace(Record& record) {
    const std::lock_guard lock{g_tRBufSema};
    record.usState = Packet{record.datagram()}.header.SeqNo;
    if (!on_heap(record)) ptPktTxStcRegisterWithReservedSpace(record);
}

Record* ptPktTxRBufInsertNode(Record& record) {
    Record* copy = ptPktTxRBufReserveSpace(record.send.usPktLen - PtPktHeader::kSize);
    if (copy == nullptr) return nullptr;
    *copy = record;
    copy_bytes(copy->datagram(), record.datagram());
    ptPktTxRBufRegisterWithReservedSpace(*copy);
    return copy;
}

void ptPktTxRBufRemoveNode(Record& record) {
    const std::lock_guard lock{g_tRBufSema};
    if (g_strTxDynRBufInfo.erase(&record) == 0) ptPktTxStcRemoveNode(record);
}

BufferUse retransmission_buffer_use() {
    const std::lock_guard lock{g_tRBufSema};
    const RingInfo& ring = g_strTxStcRBufInfo;
    return {(ring.fill + kRingSize - ring.drain()) % kRingSize, g_strTxDynRBufInfo.size()};
}

}  // namespace gw::syslink
