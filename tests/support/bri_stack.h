// Layers 1 and 2 on top of the driver and the chip models, on a frozen clock and without threads. The test is layer 3.
#pragma once

#include "app/callctl/board/isdn_commands.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/isdn/l1l2/lapd/layer2.h"
#include "app/isdn/l1l2/layer1.h"
#include "app/isdn/l1l2/mailbox.h"
#include "app/isdn/l1l2/stack.h"
#include "app/isdn/l1l2/timer_thread.h"
#include "platform/devices.h"
#include "sim/clock/clock.h"
#include "tests/support/bri_hardware.h"

namespace gw::test {

struct BriOptions {
    bool user_side = false;
    callctl::TeiMode tei_mode = callctl::TeiMode::kAutomatic;
    unsigned lines = 4;
    bool freeze_clock = true;  // for good; without it the protocol timers keep real time
};

// The base class comes first: its constructor has loaded the driver by the time the devices are
// opened here.
class BriStack : public BriHardware {
public:
    explicit BriStack(BriOptions options = {}) : BriHardware(options.lines) {
        if (options.freeze_clock) sim::clock::freeze();
        // The static makes ConfigParamInit() run once per process. Later stacks only set the mode
        // and the TEI modes again, so these do not carry over from one test to the next.
        [[maybe_unused]] static const bool configured = (core::ConfigParamInit(), true);
        core::config_set("ISDMODE", options.user_side ? "TE-MODE" : "NT-MODE");
        for (auto& mode : callctl::g_oL2TeiMode) mode = options.tei_mode;

        core::set_board_size(static_cast<uint8_t>(options.lines));
        core::devled = platform::open_device("/dev/devled");
        core::devgpio = platform::open_device("/dev/devgpio");
        core::isdnio1 = platform::open_device("/dev/isdnio1");
        core::isdnio2 = platform::open_device("/dev/isdnio2");
        core::isdnio3 = platform::open_device("/dev/isdnio3");
        core::isdnio4 = platform::open_device("/dev/isdnio4");

        isdn::prepare_stack();
        isdn::start_layer1();
        isdn::start_layer2();
        isdn::start_timer_task();
    }

    // Every thread makes its passes at its own pace.
    void run(unsigned milliseconds) {
        // Time moves in steps of 1 ms so that no pass is skipped. At 40 ms all three fall
        // together, in the order layer 1, layer 2, timers. elapsed_ms_ outlives the call, so
        // run(3) and then run(2) on a new stack make the same layer 1 pass as run(5).
        for (; milliseconds != 0; --milliseconds) {
            sim::clock::advance(std::chrono::milliseconds{1});
            chips.tick();
            ++elapsed_ms_;
            if (elapsed_ms_ % 5 == 0) isdn::layer1_pass();
            if (elapsed_ms_ % 10 == 0) isdn::layer2_pass();
            if (elapsed_ms_ % 8 == 0) isdn::timer_task_pass();
        }
    }

    // Only queues the message for layer 2; the passes are made by run(). If it cannot be queued
    // the program ends, so that no test goes on without its request.
    static void request(uint8_t line, uint8_t tei, isdn::MailboxId id, Bytes message = {}) {
        isdn::ISDN_MAILBOX mailbox{.id = id, .line = line, .tei = tei};
        mailbox.assign(message);
        if (!isdn::COM_AddQ(isdn::L3TOL2Q[line], mailbox, mailbox.length)) std::abort();
    }

private:
    unsigned elapsed_ms_ = 0;
};

}  // namespace gw::test
