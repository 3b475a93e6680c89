// The NAT test's client: learns under which address and port the KORB sees this board. It follows the binding tests
// of RFC 3489 in a wire format of its own (nat_messages.h). Any thread may call it.
#pragma once

#include <atomic>
#include <optional>

#include "app/syslink/address_info.h"

namespace gw::syslink {

struct ReceivedPacket;

enum PtStunState : uint8_t {
    PT_STUN_STATE_DISABLED = 1,
    PT_STUN_STATE_IDLE = 2,
    PT_STUN_STATE_SKIP = 4,
    PT_STUN_STATE_RUNNING = 8,
    PT_STUN_STATE_DONE = 16,
    PT_STUN_STATE_FAILED = 32,
    PT_STUN_STATE_ERROR = 64,
};

enum class StunProcedure : uint8_t {
    kBinding = 0,     // step 0: a plain bind request
    kChangePort = 1,  // then step 4: a reply from the server's other port
    kFull = 2,        // its replies are not evaluated, so it ends by time-out
};

// A peer's address as it gives it itself, and as its datagram arrived.
struct StunPeer {
    Endpoint claimed;
    Endpoint seen;

    [[nodiscard]] bool behind_nat() const { return claimed.address != seen.address; }
};

// 0; -1 when the test is off, a procedure runs, or the request cannot be sent.
int ptPktCmnStartSTUNProc(StunProcedure type, uint32_t server_address, uint16_t server_port);

[[nodiscard]] bool ptPktCmnCheckSTUNEnabled();
[[nodiscard]] PtStunState ptPktCmnGetSTUNProcState();
[[nodiscard]] PtStunState ptPktCmnGetSTUNStepState(size_t step);
[[nodiscard]] StunProcedure ptPktCmnGetSTUNProcType();

// The error bits of the reply that failed the procedure; else 0.
[[nodiscard]] uint16_t stun_error_code();

// None unless the test is on and the procedure has ended. After a failure the mapped address is zeros.
[[nodiscard]] std::optional<Endpoint> ptPktCmnGetSTUNCurMappedAddr();
[[nodiscard]] std::optional<StunPeer> ptPktCmnGetSTUNRepPeerAddr();
[[nodiscard]] bool stun_procedure_ended();

// Whether the KORB is itself behind NAT.
[[nodiscard]] bool ptPktCmnCheckSTUNRepPeerNATEnv();

void ptPktCmnEnableSTUN(bool on);
void ptPktCmnEnableSTUNReportByMsgQ(bool on);
void ptPktCmnForceSTUNMappedAddr(Endpoint mapped);

// The rest is for the stack.

extern std::atomic<bool> g_blPtSTUNEnabled;

// Keys the authenticator; 0 while unknown. Atomic because the sender reads it under the transmit lock.
extern std::atomic<uint32_t> g_ulPtMappedSigIPAddr;

void ptPktCmnInitSTUNVars();
void ptPktRxProcessSubCtlSTUNBindRep(const ReceivedPacket& packet);
void ptPktRxProcessSubCtlSTUNBindErrRep(const ReceivedPacket& packet);

// A bind request was never acknowledged. Call it without the transmit lock.
void stun_request_lost();

}  // namespace gw::syslink
