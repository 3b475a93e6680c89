#include "app/isdn/l1l2/lapd/i_queue.h"

#include <deque>
#include <utility>

#include "app/isdn/l1l2/lapd/transmit.h"
#include "app/isdn/l1l2/trace.h"

namespace gw::isdn {
namespace {

constexpr size_t kMaxSignals = 1023;

struct Signal {
    uint8_t line;
    uint8_t tei;
};

std::deque<Signal> L2_IQUEUE;

// Only the last frame is kept: with a window of one, no other can be asked for again.
void L2_SaveToRetransmitBuffer(DataLink& link, const ISDN_MAILBOX& mailbox) { link.last_sent = mailbox; }

void send_next(DataLink& link) {
    ISDN_MAILBOX mailbox;
    if (!COM_DeleteQ(link.i_queue, mailbox)) return;

    L2_TxICommand(link, false, mailbox.bytes());
    L2_SaveToRetransmitBuffer(link, mailbox);
    link.vs = (link.vs + 1) % kSequenceModulus;
    link.acknowledge_pending = false;
    if (!COM_IsTimerRunning(L2_TmrBlk, link.line, link.tei, TimerId::T200)) {
        stop_timer(link, TimerId::T203);
        start_timer(link, TimerId::T200);
    }
}

}  // namespace

void L2_InitIQUpSiqQueue() { L2_IQUEUE.clear(); }

bool may_send_i_frame(const DataLink& link) {
    return link.state == LinkState::Mfe && !link.peer_receiver_busy && link.vs != (link.va + 1) % kSequenceModulus;
}

void queue_i_frame(DataLink& link, Bytes message) {
    ISDN_MAILBOX mailbox{.id = MailboxId::DL_DATA_REQUEST, .line = link.line, .tei = link.tei};
    mailbox.assign(message);
    if (COM_AddQ(link.i_queue, mailbox, mailbox.length)) signal_queued_i_frames(link);
}

void signal_queued_i_frames(DataLink& link) {
    if (COM_CheckQ(link.i_queue) && L2_IQUEUE.size() < kMaxSignals) L2_IQUEUE.push_back({link.line, link.tei});
}

void serve_i_frame_signal() {
    if (L2_IQUEUE.empty()) return;
    const Signal signal = L2_IQUEUE.front();
    L2_IQUEUE.pop_front();

    DataLink* link = L2_GetMyCB(signal.line, signal.tei);
    if (link == nullptr) {
        L2_Printf("Unknown port id = %d, tei = %d\r\n", signal.line, signal.tei);
    } else if (may_send_i_frame(*link)) {
        send_next(*link);
    }
}

bool L2_BackTrackAlongIQueue(DataLink& link) {
    const auto mailbox = std::exchange(link.last_sent, std::nullopt);
    return mailbox && COM_AddQToFront(link.i_queue, *mailbox);
}

}  // namespace gw::isdn
