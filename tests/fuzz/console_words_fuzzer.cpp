// Lines for the gateway words, with the DSP stack and its model running. A line that is refused must change nothing.
#include <cstdlib>

#include "app/callctl/voice/start.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/text.h"
#include "app/maint/commands/gateway_words.h"
#include "sim/clock/clock.h"
#include "sim/platform/csme.h"

namespace gw {
namespace {

bool start_board() {
    sim::clock::set_speed(20);
    core::set_board_size(4);
    core::ConfigParamInit();
    if (std::system("ip link add eth1 type veth") != 0) std::abort();
    callctl::reset_call_state();
    callctl::Dctl_Init_Dev();
    return true;
}

// These end the program, start threads, wait for the PHY, or need the parts of the board that do not run here.
bool is_held_back(std::string_view text) {
    for (const char* word : {"mexit", "reset", "lldp", "linkset", "linkauto", "regmul", "dp"}) {
        if (text.starts_with(word)) return true;
    }
    return false;
}

std::string configuration() {
    std::string text;
    std::array<char, core::kConfigMaxLength + 2> name;
    for (uint32_t index = 1; core::ConfigGetParamName(index, name) == core::ConfigStatus::kDone; ++index) {
        text += name.data() + core::ConfigGetParam(name.data()).value_or("");
    }
    return text;
}

}  // namespace
}  // namespace gw

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    [[maybe_unused]] static const bool started = start_board();

    for (std::string_view lines = core::as_text({data, size}); !lines.empty();) {
        const maint::ParArgs args{core::take_line(lines)};
        if (is_held_back(maint::join_words(args, 0, ""))) continue;

        const std::string before = configuration();
        sim::board_dsp().clear_log();
        if (maint::Set_Serial_Specific(args)) continue;
        if (configuration() != before || !sim::board_dsp().log().empty()) std::abort();
    }
    return 0;
}
