// The data links: one on a user-side line, one for each terminal on a network-side line.
//
// They belong to the layer-2 thread. Other threads read nothing but a link's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>

#include "app/isdn/l1l2/lapd/frame.h"
#include "app/isdn/l1l2/mailbox.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/timers.h"

namespace gw::isdn {

// Q.921 annex B.2, counted from 0.
enum class LinkState : uint8_t {
    Tu,   // TEI unassigned
    Aa,   // assign awaiting TEI
    Eat,  // establish awaiting TEI
    Ta,   // TEI assigned
    Ae,   // awaiting establishment
    Ar,   // awaiting release
    Mfe,  // multiple frame established
    Tr,   // timer recovery
};

// Q.921 table II.1, A to O.
enum class MdlError : uint8_t {
    kUnsolicitedSupervisory = 1,
    kUnsolicitedDmFinal,
    kUnsolicitedUaFinal,
    kUnsolicitedUa,
    kUnsolicitedDm,
    kPeerReestablished,
    kSabmeUnanswered,
    kDiscUnanswered,
    kEnquiryUnanswered,
    kSequenceError,
    kFrmrReceived,
    kUndefinedControlField,
    kIFieldNotPermitted,
    kWrongLength,
    kFrameTooLong,
};

struct DataLink {
    uint8_t line = 0;
    uint8_t tei = kNoTei;
    std::atomic<LinkState> state = LinkState::Tu;

    uint8_t vs = 0;
    uint8_t vr = 0;
    uint8_t va = 0;
    uint8_t rc = 0;  // retransmissions so far

    bool own_receiver_busy = false;
    bool peer_receiver_busy = false;
    bool acknowledge_pending = false;
    bool reject_exception = false;
    bool layer3_initiated = false;
    bool identity_checked = false;

    COM_QUEUE i_queue;
    std::optional<ISDN_MAILBOX> last_sent;  // the window is one frame, so no other can be asked for again
};

void init_data_links();

// Makes the link free: no TEI, nothing queued, no timer.
void reset_link(DataLink& link);

[[nodiscard]] std::span<DataLink> links_of(uint8_t line);
[[nodiscard]] DataLink& first_link(uint8_t line);

// Null when no link has the TEI. kNoTei gives a user-side line's link, or a network-side line's first free one.
[[nodiscard]] DataLink* L2_GetMyCB(uint8_t line, uint8_t tei);

// Also lets the I frames that wait go, when the new state allows it.
void L2_NextState(DataLink& link, LinkState state);

// Starts the timer anew.
void L2_StartTimer(uint8_t line, uint8_t tei, TimerId id, uint8_t count = 0);
void start_timer(const DataLink& link, TimerId id);
void stop_timer(const DataLink& link, TimerId id);

// What a full queue refuses is lost, and counted.
void L2_SendPrimitiveToL1(uint8_t line, L1Request request);
void L2_SendPrimitiveToL3(const DataLink& link, MailboxId id);
void L2_SendMessageToL3(uint8_t line, uint8_t tei, MailboxId id, Bytes message);
void L2_SendPrimitiveToItself(const DataLink& link, L2_EVENT event);
void L2_LMESendPrimitiveToL2(const DataLink& link, L2_EVENT event);

extern uint32_t mdl_l2_queue_full_cnt;
extern uint32_t l2_itself_queue_full_cnt;
extern uint32_t l2_l3prim_queue_full_cnt;
extern uint32_t l2_l3msg_queue_full_cnt;

}  // namespace gw::isdn
