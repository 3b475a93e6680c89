#include "app/callctl/registration/polling.h"

#include <algorithm>
#include <utility>

#include "app/callctl/board/next_boot.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/nat.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/commands.h"

namespace gw::callctl {
namespace {

constexpr uint32_t kLossPoint = 14000;
constexpr uint32_t kOwnPollInterval = 2000;
constexpr int32_t kMaxAttemptsDuringCalls = 10;

// Opens the board's own poll, and so the KORB's answer to it.
constexpr uint8_t kOwnPollMark = 0xAA;

uint32_t g_wKORPPolling;   // ticks since the KORB's last poll, from 1; 0 is off
uint32_t g_wEventPolling;  // ticks since the KORB last answered the board's poll

void Polling_Event() { send_event(0, GWS_EVT_POLLING, std::array<uint8_t, 3>{kOwnPollMark, 1, 1}); }

bool any_port_blocked() {
    return std::any_of(g_oBlkChannel.begin(), g_oBlkChannel.end(),
                       [](const auto& state) { return state != BlockState::kFree; });
}

bool any_voice_connected() {
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        if (is_voice_connected(port)) return true;
    }
    return false;
}

// `silence` is the counter that has reached the loss point, and `start` its first value.
Outcome handle_loss(uint32_t& silence, uint32_t start) {
    // Someone is working on the system.
    if (any_port_blocked()) {
        g_iRetryCnt = 0;
        silence = start;
        return Outcome::kCarryOn;
    }
    if (!any_voice_connected()) return restart_with_cause(StartPoint::kKorbLost);

    // The silence may come from a NAT that has changed its mapping.
    if (silence == kLossPoint) start_nat_test();
    if (collect_nat_test() == NatTest::kRunning) return Outcome::kCarryOn;

    g_bDirectSend = false;
    silence = start;
    g_oStartPoint = StartPoint::kKorbLost;
    if (++g_iRetryCnt > kMaxAttemptsDuringCalls) return restart_with_cause(StartPoint::kKorbLost);
    Reg_GWLNK_Msg(true, StartPoint::kKorbLost);
    return Outcome::kCarryOn;
}

}  // namespace

void Cmd_Polling(Port port, Bytes body) {
    if (!body.empty() && body[0] == kOwnPollMark) {
        g_wEventPolling = 0;
        return;
    }
    Polling_Ack(port);
    set_poll_watch(true);
}

void Polling_Ack(Port port) { send_event(port, GWS_EVT_POLLING); }

bool set_poll_watch(bool running) { return std::exchange(g_wKORPPolling, running ? 1 : 0) != 0; }

Outcome watch_polls() {
    if (g_wKORPPolling != 0) {
        if (++g_wKORPPolling >= kLossPoint) return handle_loss(g_wKORPPolling, 1);
    } else if (g_bRemoteMode && is_registered() && ++g_wEventPolling % kOwnPollInterval == 0) {
        if (g_wEventPolling >= kLossPoint) return handle_loss(g_wEventPolling, 0);
        Polling_Event();
    }
    return Outcome::kCarryOn;
}

}  // namespace gw::callctl
