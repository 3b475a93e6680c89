#include "app/isdn/l1l2/lapd/data_link.h"

#include "app/isdn/l1l2/lapd/i_queue.h"
#include "app/isdn/l1l2/lines.h"

namespace gw::isdn {
namespace {

constexpr size_t kMaxLinksPerLine = 8;

std::array<std::array<DataLink, kMaxLinksPerLine>, core::kMaxLines> l2cb;

bool post_to_layer3(uint8_t line, uint8_t tei, MailboxId id, Bytes message) {
    ISDN_MAILBOX mailbox{.id = id, .line = line, .sapi = kCallControlSapi, .tei = tei};
    mailbox.assign(message);
    return COM_AddQ(L2TOL3Q, mailbox, mailbox.length);
}

bool post_event(LineRings& rings, const DataLink& link, L2_EVENT event) {
    return BRI_FixLenEnqueue(rings[link.line], {link.line, link.tei, raw(event)});
}

}  // namespace

uint32_t mdl_l2_queue_full_cnt;
uint32_t l2_itself_queue_full_cnt;
uint32_t l2_l3prim_queue_full_cnt;
uint32_t l2_l3msg_queue_full_cnt;

void init_data_links() {
    for (uint8_t line = 0; line < core::kMaxLines; ++line) {
        for (DataLink& link : l2cb[line]) {
            link.line = line;
            link.identity_checked = false;
            reset_link(link);
        }
    }
}

// The management entity's timers may have the same TEI in their key, and must run on.
void reset_link(DataLink& link) {
    stop_timer(link, TimerId::T200);
    stop_timer(link, TimerId::T203);
    COM_DiscardQ(link.i_queue);
    link.last_sent.reset();

    link.tei = kNoTei;
    link.state = LinkState::Tu;
    link.vs = link.vr = link.va = link.rc = 0;
    link.own_receiver_busy = link.peer_receiver_busy = false;
    link.acknowledge_pending = link.reject_exception = link.layer3_initiated = false;
}

std::span<DataLink> links_of(uint8_t line) {
    return std::span{l2cb[line]}.first(COM_IS_T_Interface(line) ? 1 : core::MAX_NUM_OF_TE_PER_LINE);
}

DataLink& first_link(uint8_t line) { return l2cb[line][0]; }

DataLink* L2_GetMyCB(uint8_t line, uint8_t tei) {
    if (tei == kNoTei && COM_IS_T_Interface(line)) return &first_link(line);
    for (DataLink& link : links_of(line)) {
        if (link.tei == tei) return &link;
    }
    return nullptr;
}

void L2_NextState(DataLink& link, LinkState state) {
    link.state = state;
    if (may_send_i_frame(link)) signal_queued_i_frames(link);
}

void L2_StartTimer(uint8_t line, uint8_t tei, TimerId id, uint8_t count) {
    COM_DeleteTimer(L2_TmrBlk, line, tei, id);
    COM_AssignTimer(L2_TmrBlk, line, tei, id, count);
}

void start_timer(const DataLink& link, TimerId id) { L2_StartTimer(link.line, link.tei, id); }

void stop_timer(const DataLink& link, TimerId id) { COM_DeleteTimer(L2_TmrBlk, link.line, link.tei, id); }

// A ring that is full holds requests enough.
void L2_SendPrimitiveToL1(uint8_t line, L1Request request) {
    (void)BRI_FixLenEnqueue(L2TOL1Q[line], {line, raw(request)});
}

void L2_SendPrimitiveToL3(const DataLink& link, MailboxId id) {
    if (!post_to_layer3(link.line, link.tei, id, {})) ++l2_l3prim_queue_full_cnt;
}

void L2_SendMessageToL3(uint8_t line, uint8_t tei, MailboxId id, Bytes message) {
    if (!post_to_layer3(line, tei, id, message)) ++l2_l3msg_queue_full_cnt;
}

void L2_SendPrimitiveToItself(const DataLink& link, L2_EVENT event) {
    if (!post_event(L2TOITSELFQ, link, event)) ++l2_itself_queue_full_cnt;
}

void L2_LMESendPrimitiveToL2(const DataLink& link, L2_EVENT event) {
    if (!post_event(MDLTOL2Q, link, event)) ++mdl_l2_queue_full_cnt;
}

}  // namespace gw::isdn
