// The stack's one-shot timers: one list in order of expiry, fired by the receive thread. Any thread may arm or kill.
//
// The list also keeps a destination's packets in order. A retransmission timer never stands before an older one of the
// same destination, so a packet that is held back is first sent by its timer, when its predecessor has been
// acknowledged or given up.
#pragma once

#include <optional>

#include "app/syslink/queue/message.h"

namespace gw::syslink {

using PtTmrID = uint32_t;

// Runs on the receive thread, without the timers' lock.
using PtTmrCallback = void (*)(PtTmrID id, uint32_t param1, uintptr_t param2);

inline constexpr uint32_t PT_TMR_RETX_TAG = 0xCAFE;

// The first user word of a packet's retransmission timer; the second is its record.
constexpr uint32_t retransmission_key(uint16_t sequence) { return PT_TMR_RETX_TAG << 16 | __builtin_bswap16(sequence); }

enum PtTmrInsertMode : uint8_t { PT_TMR_INS_NORMAL, PT_TMR_INS_RETX, PT_TMR_INS_RETX_REARM };

enum PtTmrInsertResult : uint8_t {
    PT_TMR_RES_INSERTED = 1,
    PT_TMR_RES_RETX_QUEUED,  // behind a packet for the same destination: do not send now
    PT_TMR_RES_RETX_INSERTED,
    PT_TMR_RES_REARM_GATHERED,  // the destination's held packets were put off with it
    PT_TMR_RES_REARM_INSERTED,
};

// The expiry goes to the callback, or as a form-2 GenEvt to a queue, or both.
struct PtTmrRequest {
    uint32_t milliseconds = 0;
    uint32_t param1 = 0;
    uintptr_t param2 = 0;
    PtTmrCallback callback = nullptr;
    std::optional<PtMsgQObject> queue;
    PtTmrInsertMode mode = PT_TMR_INS_NORMAL;
    uint32_t destination = 0;  // of a retransmission timer's packet
};

struct PtTmrArmed {
    PtTmrID id;
    PtTmrInsertResult result;
};

// After the queue layer. While the timers are stopped, everything below is refused.
void ptTmrInitialize();
void ptTmrTerminate();

[[nodiscard]] std::optional<PtTmrArmed> ptTmrRegister(const PtTmrRequest& request);

// False when there is no such timer.
bool ptTmrKill(PtTmrID id);
bool ptTmrKillAllDrct();

// An acknowledgement from `peer`: removes the timer of its packet and gives the second user word. With
// `bring_forward` the destination's next packet becomes due.
[[nodiscard]] std::optional<uintptr_t> ptTmrKillReTx(uint16_t sequence, uint32_t peer, bool bring_forward);

// A nak from `peer`: makes the timer of its packet due.
bool ptTmrPrioReTx(uint16_t sequence, uint32_t peer);

void ptTmrAppTimerProcess();

void ptTmrMSleep(uint32_t milliseconds);

}  // namespace gw::syslink
