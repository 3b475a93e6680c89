// The system link: acknowledged, authenticated packets between this board and the KORB (docs/system-link.md).
//
// The application starts the stack here and then talks to it through two queues (queue/queues.h). Throughout the
// folder addresses and ports are in host order.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/core/guarded.h"
#include "common/packet_headers.h"

namespace gw::syslink {

inline constexpr uint32_t PT_INIT_FLAG_STUN = 0x01;

// The board's identity, as it was when the stack started.
extern std::atomic<uint32_t> g_ulPtLocalIPAddr;
extern core::Guarded<MacAddress> g_oPtLocalMacAddr;

// The version of the KORB's last unicast command; 0 until there is one.
extern std::atomic<uint8_t> g_ucKORBProtVersion;

// 0, also when the stack runs already; -1 leaves nothing running. An interface must hold the board's address, and the
// settings the link's constants. Start and stop belong to one thread.
[[nodiscard]] int ptKTSProtInitialize(uint32_t flags);

// Waits 50 ms at most for each of the stack's threads. One that is still busy then ends by itself after its pass,
// which goes on with what every run shares; until it has ended, a start waits 50 ms for it and then gives -1.
int ptKTSProtTerminate();

// The first half of the start: everything but the two sides, with their sockets and threads. False without the
// link's constants.
[[nodiscard]] bool prepare_stack(uint32_t flags);

// Why the queue layer last refused the calling thread.
[[nodiscard]] int ptKTSProtGetLastError();

struct Subnet {
    uint32_t address = 0;
    uint32_t netmask = ipv4(255, 255, 255, 0);
};

// Kept for the application; the stack does not act on them.
extern core::Guarded<Subnet> g_stPtKORBAddr;
extern core::Guarded<Subnet> g_stPtSystemAddr;
void ptKTSProtSetKORBAddr(uint32_t address, uint32_t netmask);
void ptKTSProtSetSystemAddr(uint32_t address, uint32_t netmask);

// A character that is no hexadecimal digit counts as 0.
[[nodiscard]] uint8_t ptPktCmnGetByteValueFromByteHexString(char high, char low);

}  // namespace gw::syslink
