// The DSP control stack, open on the DSP model, with a clock that the test steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dspctl/dctl.h"
#include "sim/platform/csme.h"
#include "tests/support/bytes.h"

namespace gw::dspctl {

using Lines = std::vector<std::string>;
using sim::dsp::Fault;

inline constexpr MacAddress kBoardMac{2, 0, 0, 0, 0, 5};
inline constexpr MacAddress kRelayMac{0, 0, 0, 0, 0, 1};
inline constexpr uint16_t kPhyRead = 0x9331;  // the test's hook takes its answers, as call control's does
inline constexpr int kRefused = -0x12;

// In real time, and generous.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

class DspStack : public testing::Test {
protected:
    struct Completion {
        uint32_t id;
        CommandLevel level;
        int status;
        std::string response;
        std::thread::id thread;
    };
    struct Heard {
        DctlEventCode code;
        DctlEventData data;
    };

    void SetUp() override;

    // ---- The DSP
    static sim::dsp::Dsp& dsp() { return sim::board_dsp(); }

    // The commands that it has had since the last call: "8026 000A".
    static Lines sent();
    static void indicate(uint16_t channel, uint16_t function, sim::dsp::Words parameters);

    // Returns when the stack has handled all that the DSP has said so far.
    static void settle();

    // Lets the response time run out, once the DSP has had a command with this function code.
    static void time_out(uint16_t function);

    // Steps the clock until the request has ended.
    static int run_dsp_until_ended(uint32_t request);

    // ---- The stack
    static void address_device();

    // A voice connection; gives its DSP channel, and leaves the log empty.
    static uint16_t create(uint32_t connection);
    static uint16_t create_running(uint32_t connection);  // addressed and enabled as well
    static int pass(uint32_t connection, std::string_view hex, DctlRequest request = {});

    // ---- What came back
    static DctlRequest async(uint32_t request);
    static std::vector<Completion> completions(uint32_t request);

    // Waits for the request's end, and checks that it has had only one.
    static int result(uint32_t request);

    static void on_event(DctlEventCode code, const DctlEventData& data);
    static std::vector<Heard> take_events();
    static unsigned hook_calls(uint16_t function);
    static uint8_t link_state();
};

}  // namespace gw::dspctl
