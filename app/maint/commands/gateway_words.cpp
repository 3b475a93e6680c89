#include "app/maint/commands/gateway_words.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

#include "app/callctl/board/cabinet.h"
#include "app/callctl/board/settings.h"
#include "app/callctl/board/start.h"
#include "app/callctl/nms/statistics.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/registration.h"
#include "app/core/addressing.h"
#include "app/core/board.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/core/text.h"
#include "app/core/ut/log.h"
#include "app/core/watchdog.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/stack.h"
#include "app/isdn/l3/layer3.h"
#include "app/lldp/command.h"
#include "app/maint/cabinet/monitor.h"
#include "app/maint/commands/dsp_words.h"
#include "app/maint/output.h"
#include "common/abi/gpio.h"
#include "platform/devices.h"

namespace gw::maint {
namespace {

using core::mt_printf;
using In = WordArguments&;

constexpr size_t kLongestText = 199;

bool store(std::string_view key, std::string_view value) {
    core::config_set(key, value);
    core::config_commit();
    return true;
}

bool set_application_log(uint8_t threshold, const char* stored) {
    core::UT_SetDebugLevel(core::kApplicationLogPreset, threshold);
    return store("SETCONFIGTRACE", stored);
}

bool set_dsp_log(const char* name, uint8_t preset, uint8_t threshold, const char* stored) {
    mt_printf("UT_SetDebugLevel >>> %s\r\n", name);
    core::UT_SetDebugLevel(preset, threshold);
    return store("SETDCTLLOG", stored);
}

bool set_tdm_law(uint8_t law, const char* stored) {
    callctl::g_TDMCodec = law;
    return store("TDMSIDECODEC", stored);
}

bool register_again(In) {
    callctl::Reg_GWLNK_Msg(false, callctl::g_oStartPoint);
    return true;
}

// The other threads run on, so no destructors may.
[[noreturn]] bool end_program(In) {
    core::g_oMainExit = true;
    core::WatchdogDisable();
    std::fflush(nullptr);
    std::_Exit(0);
}

// Leaves no restart record.
bool stop_pulsing(In) {
    core::WatchdogEnable();
    core::g_bWatchdog = false;
    return true;
}

bool show_korb_address(In) {
    mt_printf("KORPIPADDRESS : %s\r\n", core::ConfigGetParam("KORPIPADDRESS").value_or("").c_str());
    return true;
}

std::string dotted(uint32_t address) { return core::ipv4_inet_htoa(ntohl(address)); }

bool store_address(const char* key, uint32_t address) {
    mt_printf("%s : %s\r\n", key, dotted(address).c_str());
    core::WatchdogPulse(true);
    store(key, dotted(address));
    core::WatchdogPulse(true);
    return true;
}

bool set_korb_address(In in) {
    const uint32_t address = in.address();
    if (!in.complete()) return false;
    callctl::g_szKORPIpAddr.store(dotted(address));
    return store_address("KORPIPADDRESS", address);
}

bool reload_addresses(In) {
    callctl::GetLocalNetInfo();
    return true;
}

// The boot environment keeps its value, so a restart undoes this.
bool set_address(In in, std::atomic<uint32_t>& in_use, const char* key) {
    const uint32_t address = in.address();
    if (!in.complete()) return false;
    return in_use.exchange(address) == address || store_address(key, address);
}

bool show_gpio(In) {
    std::array<uint8_t, 8> inputs{};
    platform::read_device(core::devgpio, abi::GPIO_RD_INPUTS, inputs);
    mt_printf("buff=%02x,%02x,%02x,%02x,%02x,%02x,%02x,%02x\r\n", inputs[0], inputs[1], inputs[2], inputs[3], inputs[4],
              inputs[5], inputs[6], inputs[7]);
    mt_printf("Baord Issue = %u\r\n",
              load_le32(inputs.data()) >> abi::kInputBoardIssueShift & abi::kInputBoardIssueMask);
    return true;
}

// The driver prints the register in the kernel's log.
bool dump_mac_register(In in) {
    constexpr uint32_t kWindowSize = 512;
    const uint32_t offset = in.hexadecimal(4, kWindowSize - 1);
    if (!in.complete() || offset % 4 != 0) return false;
    mt_printf("offset=0x%04x\r\n", offset);
    platform::command_device(core::devgpio, abi::GPIO_EMAC_DUMP, offset);
    return true;
}

bool show_statistics_requests(In) {
    callctl::dispNmsStatBuffer();
    return true;
}

bool switch_cabinet_check(In in, bool on) {
    const auto number = static_cast<uint16_t>(in.decimal(3));
    if (!in.complete()) return false;
    callctl::g_CabinetCheck = on;
    std::array<uint8_t, 4> control{};
    mnt_SendPsuCtrl(ByteWriter{control}.u8(on ? 1 : 0).u8(0).be16(number).written());
    return true;
}

// There is no such trace; scripts expect the answer.
bool switch_digit_trace(In in) {
    const bool on = in.decimal(1) != 0;
    if (!in.complete()) return false;
    mt_printf("Digit trace is %s \r\n", on ? "ON" : "OFF");
    return true;
}

bool mnt_ProcessDisplayCmd(In in) {
    constexpr void (*kDisplays[])() = {isdn::mnt_DisplayLayer1State, isdn::mnt_DisplayLayer2State,
                                       isdn::mnt_DisplayLayer3State};
    if (in.rest().empty()) {
        mt_printf("\r\nDisplay Options\n\r");
        for (int layer = 1; layer <= 3; ++layer)
            mt_printf("usage : dp l%d    - Display layer%d states\n\r", layer, layer);
        return true;
    }
    const uint32_t layer = in.take("l") ? in.decimal(1, std::size(kDisplays)) : 0;
    if (layer == 0 || !in.complete()) {
        mt_printf(" Bad Input\r\n");
        return true;
    }
    mt_printf("Display layer%u states\n\r", layer);
    kDisplays[layer - 1]();
    return true;
}

bool mnt_ProcessLineCmd(In in) {
    constexpr const char* kLeds[] = {"LOS(Loss of Signal)",
                                     "AIS(Alarm Indication Signal)",
                                     "MF(Multi Frame Error)",
                                     "RAI(Remote Alarm Indication)",
                                     "CRC error",
                                     "IN USE"};
    if (in.rest().empty()) {
        mt_printf("\r\nDisplay Options\n\rusage : line status    - Display line states\n\r");
    } else if (in.rest() != "status") {
        mt_printf(" Bad Input\r\n");
    } else {
        const unsigned leds = isdn::G_led_status;
        mt_printf("    Line Status Display(%02X)\r\n================================\r\n", leds);
        for (size_t bit = 0; bit < std::size(kLeds); ++bit) {
            mt_printf(" %-29s: %s\r\n", kLeds[bit], (leds >> bit & 1) != 0 ? "OFF" : "ON");
        }
    }
    return true;
}

bool mnt_ProcessModeCmd(In in) {
    if (in.asks_for_help()) {
        mt_printf(" mode type[0:S-interface, 1:T-interface]\r\n");
        isdn::display_current_line_mode();
        return true;
    }
    store("ISDMODE", in.take("0") ? "NT-MODE" : "TE-MODE");
    isdn::display_changed_line_mode();
    mt_printf(" !!! After Changing the line interface, Please restart the ISDM module !!! \n\r");
    return true;
}

bool force_link(In in) {
    if (in.asks_for_help()) {
        core::UT_VxLog(core::LogModule::kApp, core::LogLevel::kAlways, "linkset speed(10/100) (half/full) \r\n");
        return true;
    }
    const std::string_view speed = in.as_typed()[1];
    const std::string_view duplex = in.as_typed()[2];
    if ((speed != "100" && speed != "10") || (duplex != "full" && duplex != "half")) {
        mt_printf("\n\r [usage] linkset speed(10/100) (half/full)");
        return false;
    }
    core::mnt_EthSetupLink(core::kLanPort, duplex == "full", speed == "100");
    return true;
}

bool negotiate_link(In) {
    core::mnt_EthAutoLink(core::kLanPort);
    return true;
}

bool show_link(In) {
    core::mnt_printLink(core::kLanPort);
    return true;
}

bool run_lldp_command(In in) {
    lldp::mnt_lldp_process(in.rest());
    return true;
}

struct GatewayWord {
    std::string_view name;
    bool (*run)(In);
};

// The first that matches is taken.
constexpr GatewayWord kWords[] = {
    {"settr", [](In) { return set_application_log(1, "ON"); }},
    {"clrtr", [](In) { return set_application_log(6, "OFF"); }},
    {"regmul", register_again},
    {"mexit", end_program},
    {"fifoe", [](In) { return set_dsp_log("Fifo DCTL DEBUG", 2, 1, "FIFO"); }},
    {"vaiee", [](In) { return set_dsp_log("DCTL DEBUG", 6, 1, "ON"); }},
    {"vaidd", [](In) { return set_dsp_log("DCTL NO DEBUG", 0, 6, "OFF"); }},
    {"tdmaa", [](In) { return set_tdm_law(0, "ALAW"); }},
    {"tdmuu", [](In) { return set_tdm_law(1, "ULAW"); }},
    {"miprd", show_korb_address},
    {"mipwr", set_korb_address},
    {"liprd", reload_addresses},
    {"riprd", reload_addresses},
    {"niprd", reload_addresses},
    {"lipwr", [](In in) { return set_address(in, core::g_dwLocalIpAddr, "IF0IPADDRESS"); }},
    {"ripwr", [](In in) { return set_address(in, core::g_dwRouterIpAddr, "IF0IPGATEWAY"); }},
    {"nipwr", [](In in) { return set_address(in, core::g_dwLocalNetMask, "IF0IPNETMASK"); }},
    {"redir", redirect_user_data},
    {"dtune", tune_channel},
    {"ddpar", tune_detector},
    {"dtmf0", [](In) { return true; }},
    {"dtmf1", [](In) { return true; }},
    {"reset", stop_pulsing},
    {"dtmfd", set_digit_duration},
    {"dtmfp", play_digit_to_line},
    {"dtmfi", play_digit_to_network},
    {"echog", set_echo_gain},
    {"sgain", set_gain},
    {"rgpio", show_gpio},
    {"echoc", set_echo_canceller},
    {"flowc", set_flow_control},
    {"tonec", set_tone_control},
    {"dtmfv", set_dtmf_transport},
    {"udtrace", set_trace_destination},
    {"uddis", disable_user_data_trace},
    {"udena", enable_user_data_trace},
    {"clrch", clear_channels},
    {"rdemac", dump_mac_register},
    {"nmsst", show_statistics_requests},
    {"alert", raise_alert},
    {"enamc", [](In in) { return switch_cabinet_check(in, true); }},
    {"dismc", [](In in) { return switch_cabinet_check(in, false); }},
    {"bchlp", loop_b_channel},
    {"digit", switch_digit_trace},
    {"dp", mnt_ProcessDisplayCmd},
    {"line", mnt_ProcessLineCmd},
    {"mode", mnt_ProcessModeCmd},
    {"getdf", show_dual_filter},
    {"setdf", set_dual_filter},
    {"linkset", force_link},
    {"linkauto", negotiate_link},
    {"link", show_link},
    {"lldp", run_lldp_command},
};

}  // namespace

bool Set_Serial_Specific(const ParArgs& args) {
    const std::string text = join_words(args, 0, "");
    if (text.size() > kLongestText) return false;

    WordArguments in{text, args};
    for (const GatewayWord& word : kWords) {
        if (in.take(word.name)) return word.run(in);
    }
    return false;
}

}  // namespace gw::maint
