#include "app/isdn/l1l2/lapd/transmit.h"

#include <initializer_list>

#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/trace.h"
#include "app/isdn/l1l2/transceiver.h"

namespace gw::isdn {
namespace {

constexpr uint8_t kStagingEntries = 4;

// The entry at the front is the frame that was saved last, unless front and rear are equal.
struct StagingRing {
    std::array<std::vector<uint8_t>, kStagingEntries> frames;
    uint8_t front = 0;
    uint8_t rear = 0;
    std::atomic<bool> reset_wanted = false;
};

std::array<StagingRing, core::kMaxLines> T_L1_PEB_tx_buf;
std::array<std::atomic<bool>, core::kMaxLines> L1_ActFlag;

StagingRing& staging_ring(uint8_t line) {
    StagingRing& ring = T_L1_PEB_tx_buf[line];
    if (ring.reset_wanted.exchange(false)) L2_InitPEBTxBuffer(line);
    return ring;
}

void L2_ActivateReqestAndQueueing(uint8_t line, Bytes frame) {
    StagingRing& ring = staging_ring(line);
    ring.frames[ring.rear].assign(frame.begin(), frame.end());
    ring.front = ring.rear;
    ring.rear = (ring.rear + 1) % kStagingEntries;
    L2_SendPrimitiveToL1(line, L1Request::PH_AR);
    L2_Printf("chn=%d, L2_ActivateReqestAndQueueing R:%d F:%d", line, ring.rear, ring.front);
}

void L2_TxMessageToL1(uint8_t line, Bytes frame) {
    if (L2_IsL1Activated(line)) {
        PEB_task_tx_data_write(line, abi::PEB_WR_D_FRAME, frame);
    } else {
        L2_ActivateReqestAndQueueing(line, frame);
    }
}

struct Address {
    uint8_t line;
    uint8_t sapi;
    uint8_t tei;
};

Address address_of(const DataLink& link) { return {link.line, kCallControlSapi, link.tei}; }

uint8_t octet(uint8_t seven_bits, bool low_bit) { return static_cast<uint8_t>(seven_bits << 1 | (low_bit ? 1 : 0)); }

void send(Address to, Role role, std::initializer_list<uint8_t> control, Bytes information = {}) {
    std::array<uint8_t, abi::kMaxDFrame> frame;
    ByteWriter writer{frame};
    writer.u8(octet(octet(to.sapi, cr_bit(role, COM_IS_T_Interface(to.line))), false)).u8(octet(to.tei, true));
    writer.bytes(control).bytes(information);
    if (!writer.ok()) return;

    L2_TxDisplayFrame(to.line, writer.written());
    L2_TxMessageToL1(to.line, writer.written());
}

}  // namespace

bool L2_IsL1Activated(uint8_t line) { return L1_ActFlag[line]; }

void L2_SetL1Activated(uint8_t line) { L1_ActFlag[line] = true; }

void L2_ClearL1Activated(uint8_t line) { L1_ActFlag[line] = false; }

void L2_TxICommand(const DataLink& link, bool poll, Bytes message) {
    send(address_of(link), Role::kCommand, {octet(link.vs, false), octet(link.vr, poll)}, message);
}

void L2_TxSupervisoryFrame(const DataLink& link, FrameType type, Role role, bool poll_final) {
    send(address_of(link), role, {raw(type), octet(link.vr, poll_final)});
}

void L2_TxUnnumberedFrame(const DataLink& link, FrameType type, Role role, bool poll_final) {
    send(address_of(link), role, {static_cast<uint8_t>(raw(type) | (poll_final ? kUnnumberedPollFinal : 0))});
}

void send_broadcast(uint8_t line, uint8_t sapi, Bytes information) {
    send({line, sapi, kBroadcastTei}, Role::kCommand, {raw(FrameType::UI)}, information);
}

void L2_BroadcastInformationTransfer(uint8_t line, Bytes message) {
    if (L2_IsL1Activated(line)) {
        send_broadcast(line, kCallControlSapi, message);
    } else {
        L2_Printf("chn=%d, Discard DL_UNIT_DATA_REQUEST - L1 Not actived\r\n", line);
    }
}

void L2_TxSavedMessageToL1(uint8_t line) {
    StagingRing& ring = staging_ring(line);
    if (ring.front == ring.rear) return;
    L2_Printf("chn=%d, L2_TxSavedMessageToL1 R:%d F:%d", line, ring.rear, ring.front);
    ring.rear = ring.front;
    PEB_task_tx_data_write(line, abi::PEB_WR_D_FRAME, ring.frames[ring.rear]);
}

void L2_InitPEBTxBuffer(uint8_t line) { T_L1_PEB_tx_buf[line].front = T_L1_PEB_tx_buf[line].rear = 0; }

void discard_saved_frame(uint8_t line) { T_L1_PEB_tx_buf[line].reset_wanted = true; }

}  // namespace gw::isdn
