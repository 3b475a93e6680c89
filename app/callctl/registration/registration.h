// Registration with the KORB:
//
//     board                        KORB
//       | -- registration ---------> |   repeated until the rest has come
//       | <---------- call-id set -- |
//       | -- status ---------------> |
//       | <-------- cadence table -- |
//       | <------ frequency table -- |
#pragma once

#include <atomic>
#include <cstdint>

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// Why the board registers. After a restart it is the first digit of the stored cause.
enum class StartPoint : uint8_t { kCold = 0, kRestartCommand = 1, kKorpRestart = 2, kKorbLost = 3, kAnswered = 99 };

extern std::atomic<StartPoint> g_oStartPoint;
extern std::atomic<bool> g_bSetCallID;   // a call-id set was accepted
extern std::atomic<bool> g_bSetCadence;  // both tone tables have come

[[nodiscard]] inline bool is_registered() { return g_bSetCallID && g_bSetCadence; }

// Sends the registration event, to the KORB or to the multicast group. Any thread.
void Reg_GWLNK_Msg(bool unicast, StartPoint start_point);

// One tick of the attempts' timer, while the board is not registered.
void Process_IsdmRegGWLNK();

// The rest is for call control's main-thread code.

extern int32_t RetrySec;     // ticks to the next attempt
extern int32_t g_iRetryCnt;  // attempts made

// A restart command left the calls up: the registration tells which channels have one.
extern std::atomic<bool> g_aucSoftRestartChan;

// 100 to 500 ticks, by the board's MAC, so that a cabinet's boards do not all register at once.
[[nodiscard]] int32_t staggered_delay();

// Forgets the registration, and makes the first attempt at a new one after `delay` ticks.
void begin_registration(StartPoint start_point, int32_t delay);

// A multicast command may be meant for one board only.
[[nodiscard]] bool names_another_board(IeList ies);

// The tone tables have come.
void complete_registration();

}  // namespace gw::callctl
