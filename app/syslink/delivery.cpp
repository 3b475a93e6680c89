/*
 * Splits a delivery into application messages and either adds up the queue space they need or
 * sends them. Both paths use the same splitting, so the room that was checked matches what is then
 * sent.
 */
#include "app/syslink/delivery.h"

#include <tuple>

#include "app/syslink/gwlnk_view.h"
#include "app/syslink/packet.h"
#include "app/syslink/queue/queues.h"
#include "app/syslink/timers.h"

namespace gw::syslink {
namespace {

// The application takes one message a tick.
constexpr unsigned kRecordsPerBurst = 4;
constexpr uint32_t kBurstPauseMs = 10;

template <typename Action>
void for_each_message(const Delivery& delivery, Action action) {
    const GwlnkView batch{delivery.payload};
    if (delivery.code != PtMessage::MPPPCmd || batch.code != GwlnkView::kBatch) {
        action(delivery.payload);
        return;
    }
    // Such a batch yields no message at all: it needs no room, and delivering it does nothing.
    if (batch.announced_size > kMaxPayload) return;

    // Whole records only: one that overruns the batch, or the bytes received, ends it.
    for (ByteReader records{batch.body}; !records.empty();) {
        const Bytes record = records.bytes(GwlnkView{records.rest()}.announced_size);
        if (records.ok()) action(record);
    }
}

}  // namespace

bool has_room_for(const Delivery& delivery) {
    if (!ptMsgQCheckRcvMsgQOpened(PT_MSGQ_OBJ_APP_MAIN)) return true;

    size_t needed = 0;
    // The overhead counts once for each record, so three records of 20 bytes need 60 bytes plus
    // three overheads.
    for_each_message(delivery, [&](Bytes payload) { needed += kType3Overhead + payload.size(); });
    return needed <= queue_room(ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_SND));
}

void deliver(const Delivery& delivery) {
    if (!ptMsgQCheckRcvMsgQOpened(PT_MSGQ_OBJ_APP_MAIN)) return;

    const PtMsgQHandle queue = ptMsgQOpen(PT_MSGQ_OBJ_APP_MAIN, PT_MSGQ_MODE_SND);
    unsigned count = 0;
    for_each_message(delivery, [&](Bytes payload) {
        std::ignore = ptMsgQSendType3Msg(queue, delivery.sender, delivery.code, delivery.sub, {}, payload);
        // The pause blocks the calling thread: nine records sleep after the fourth and the eighth,
        // 20 ms in total.
        if (++count % kRecordsPerBurst == 0) ptTmrMSleep(kBurstPauseMs);
    });
}

}  // namespace gw::syslink
