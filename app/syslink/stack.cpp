#include "app/syslink/stack.h"

#include <netinet/in.h>

#include <cerrno>

#include "app/core/addressing.h"
#include "app/core/text.h"
#include "app/syslink/authenticator.h"
#include "app/syslink/nat_client.h"
#include "app/syslink/parameter_session.h"
#include "app/syslink/queue/queues.h"
#include "app/syslink/receive_thread.h"
#include "app/syslink/retransmission_buffers.h"
#include "app/syslink/sender.h"
#include "app/syslink/stack_thread.h"
#include "app/syslink/timers.h"
#include "app/syslink/transmit_thread.h"

namespace gw::syslink {

std::atomic<uint32_t> g_ulPtLocalIPAddr{0};
core::Guarded<MacAddress> g_oPtLocalMacAddr;
std::atomic<uint8_t> g_ucKORBProtVersion{0};
core::Guarded<Subnet> g_stPtKORBAddr;
core::Guarded<Subnet> g_stPtSystemAddr;

namespace {

bool g_started = false;

void ptSetInitArgFlags(uint32_t flags) { g_blPtSTUNEnabled = (flags & PT_INIT_FLAG_STUN) != 0; }

bool ptPktCmnInitialize() {
    g_ucKORBProtVersion = 0;
    ptPktCmnInitSTUNVars();
    ptPktCmnInitParamVars();
    return load_link_constants();
}

}  // namespace

bool prepare_stack(uint32_t flags) {
    ptSetInitArgFlags(flags);
    g_stPtKORBAddr.store({});
    g_stPtSystemAddr.store({});
    g_ulPtLocalIPAddr = ntohl(core::g_dwLocalIpAddr);
    g_oPtLocalMacAddr.store(core::g_oMacAddress.load());

    ptMsgQInitialize();
    ptTmrInitialize();

    // The receive thread sends too, from its first datagram on.
    ptPktTxInitPPrcVar();
    ptPktTxInitRBuf();
    return ptPktCmnInitialize();
}

int ptKTSProtInitialize(uint32_t flags) {
    if (g_started) return 0;
    if (!StackThread::earlier_runs_have_ended()) return -1;

    g_started = prepare_stack(flags) && ptPktRxInitialize() && ptPktTxInitialize();
    if (g_started) return 0;
    ptKTSProtTerminate();
    return -1;
}

int ptKTSProtTerminate() {
    g_started = false;
    ptPktTxTerminate();
    ptPktRxTerminate();

    // Timers point at the stored packets, and the receive thread fires them: these go last.
    ptTmrTerminate();
    ptPktTxTermRBuf();
    ptMsgQTerminate();
    return 0;
}

int ptKTSProtGetLastError() { return errno; }

void ptKTSProtSetKORBAddr(uint32_t address, uint32_t netmask) { g_stPtKORBAddr.store({address, netmask}); }

void ptKTSProtSetSystemAddr(uint32_t address, uint32_t netmask) { g_stPtSystemAddr.store({address, netmask}); }

uint8_t ptPktCmnGetByteValueFromByteHexString(char high, char low) {
    const auto digit = [](char character) { return core::parse_number({&character, 1}, 16).value_or(0); };
    return static_cast<uint8_t>(digit(high) << 4 | digit(low));
}

}  // namespace gw::syslink
