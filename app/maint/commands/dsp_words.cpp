#include "app/maint/commands/dsp_words.h"

#include <arpa/inet.h>

#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/tones.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/probes.h"
#include "app/core/text.h"
#include "app/core/ut/log.h"
#include "app/dspctl/tone_tables.h"

namespace gw::maint {
namespace {

using callctl::Port;
using callctl::Redirect;
using callctl::Template;
using core::LogLevel;
using core::mt_printf;
using core::UT_VxLog;

constexpr auto kApp = core::LogModule::kApp;

// dtune and ddpar: two digits of port, one that numbers the command's word from its header on, and four of value.
constexpr size_t kTuningWordLength = 5;
constexpr size_t kTuningArgumentsLength = 7;
constexpr uint32_t kHeaderWords = 4;

constexpr uint16_t kTracePort = 8000;
constexpr uint32_t kArpTimeoutMs = 100;

struct DualFilter {
    const char* stored;
    const char* meaning;
};

constexpr DualFilter kDualFilters[] = {
    {"DISABLED", "DISABLE"},
    {"ENABLED", "ENABLE : Dual Filter"},
    {"DFDATTEN", "ENABLE : Dynamic Dual Filter"},
};

void note(const char* text) { UT_VxLog(kApp, LogLevel::kAlways, "%s", text); }

void send(Port port, std::initializer_list<Template> templates) {
    const auto lock = callctl::lock_calls();
    for (const Template index : templates) callctl::Set_PassThru_Cmd(port, index);
}

// PORT SWITCH
bool send_either(WordArguments& in, Template when_zero, Template otherwise) {
    const Port port = in.port(1);
    const uint32_t choice = in.decimal(1);
    if (!in.complete()) return false;
    send(port, {choice == 0 ? when_zero : otherwise});
    return true;
}

bool play_digit(WordArguments& in, callctl::ToneDirection direction, const char* side) {
    const Port port = in.port(1);
    const uint32_t tone = in.decimal(1);
    if (!in.complete()) return false;
    mt_printf("DTMF_SEND %s : port=%d, tone=%u\r\n", side, port, tone + 1);
    callctl::Dctl_Start_Tone(port, static_cast<uint8_t>(dspctl::kFirstDtmfTone + tone), direction);
    return true;
}

void note_mac(const char* label, const MacAddress& mac) {
    UT_VxLog(kApp, LogLevel::kAlways, "%s Mac : %02x %02x %02x %02x %02x %02x \r\n", label, mac[0], mac[1], mac[2],
             mac[3], mac[4], mac[5]);
}

void note_address(const char* label, uint32_t address) {
    UT_VxLog(kApp, LogLevel::kAlways, "%-6s IP address : %s\r\n", label, core::ipv4_inet_htoa(address).c_str());
}

void note_macs(const MacAddress& destination) {
    note_mac("Board", core::g_oMacAddress.load());
    note_mac("Dest ", destination);
}

// A PC outside the board's network is reached through the gateway. Host order.
MacAddress next_hop(uint32_t board, uint32_t pc, const MacAddress& pc_mac) {
    if (((board ^ pc) & ntohl(core::g_dwLocalNetMask)) == 0) return pc_mac;

    const uint32_t router = ntohl(core::g_dwRouterIpAddr);
    MacAddress mac{};
    if (core::gethwaddress(core::Interface::kEth0, router, mac, core::kArpWait, kArpTimeoutMs) != 0) {
        note("get hw address failed\r\n");
        return pc_mac;
    }
    note_address("Router", router);
    note_mac("Router ", mac);
    return mac;
}

// A number beyond the ports means all of them.
bool switch_user_data_trace(WordArguments& in, bool on) {
    const uint32_t port = in.decimal(2);
    if (!in.complete()) return false;
    const char* const state = on ? "ENABLE" : "DISABLE";
    if (port < core::MAX_DEV_NO) {
        callctl::g_udtrace[port] = on;
        UT_VxLog(kApp, LogLevel::kAlways, "UD Trace >>> %s : port=%u\r\n", state, port);
    } else {
        for (auto& traced : callctl::g_udtrace) traced = on;
        UT_VxLog(kApp, LogLevel::kAlways, "UD Trace >>> %s : all port\r\n", state);
    }
    return true;
}

}  // namespace

// A port in a call gets the new value with its next connection.
bool tune_channel(WordArguments& in) {
    if (const size_t length = in.rest().size(); length != kTuningArgumentsLength) {
        UT_VxLog(kApp, LogLevel::kTrace, "parameter is wrong : msglen : %zu\r\n", kTuningWordLength + length);
        return true;
    }
    const Port port = in.port(2);
    const uint32_t word = in.decimal(1);
    const auto value = static_cast<uint16_t>(in.hexadecimal(4));
    if (!in.complete() || (word != 5 && word != 6 && word != 8)) {
        UT_VxLog(kApp, LogLevel::kTrace, "parameter is wrong\r\n");
        return false;
    }

    const auto lock = callctl::lock_calls();
    callctl::set_template_parameter(Template::kChannelTuning, word - kHeaderWords, value);
    if (!callctl::has_connection(port) && callctl::ensure_connection(port)) {
        send(port, {Template::kChannelTuning});
        callctl::Dctl_Destroy_Channel(port);
    }
    return true;
}

bool tune_detector(WordArguments& in) {
    if (const size_t length = in.rest().size(); length != kTuningArgumentsLength) {
        mt_printf("parameter is wrong : msglen : %zu\r\n", kTuningWordLength + length);
        return true;
    }
    const Port port = in.port(2);
    const uint32_t word = in.decimal(1, 6);
    const auto value = static_cast<uint16_t>(in.decimal(4));
    if (!in.complete() || word < kHeaderWords) return false;
    callctl::set_template_parameter(Template::kDetectorTuning, word - kHeaderWords, value);
    send(port, {Template::kDetectorTuning});
    return true;
}

bool set_digit_duration(WordArguments& in) {
    const auto milliseconds = static_cast<uint16_t>(in.decimal(2) * 10);
    if (!in.complete()) return false;
    callctl::set_dtmf_duration(milliseconds);
    mt_printf("DTMF_SEND Duration : %d ms\r\n", milliseconds);
    return true;
}

bool play_digit_to_line(WordArguments& in) { return play_digit(in, callctl::ToneDirection::kToLine, "PCM"); }
bool play_digit_to_network(WordArguments& in) { return play_digit(in, callctl::ToneDirection::kToNetwork, "IP"); }

bool set_echo_gain(WordArguments& in) {
    const Port port = in.port(1);
    const uint32_t level = in.decimal(2, callctl::kMaxGainLevel);
    if (!in.complete()) return false;
    callctl::set_template_parameter(Template::kEchoCancellerGain, 0,
                                    static_cast<uint16_t>(callctl::g_GainLevel[level]));
    send(port, {Template::kEchoCancellerGain});
    return true;
}

bool set_gain(WordArguments& in) {
    const bool receive = in.take("r");
    if (!receive && !in.take("t")) return false;
    const Port port = in.port(1);
    const auto level = static_cast<uint8_t>(in.decimal(2, callctl::kMaxGainLevel));
    if (!in.complete()) return false;

    mt_printf("Set %sGain : port:%d, gain:%d \r\n", receive ? "Rx" : "Tx", port, level);
    if (receive) {
        callctl::Set_PassThru_Gain(port, level);
    } else {
        callctl::Set_PassThru_TxGain(port, level, false);
    }
    return true;
}

bool set_echo_canceller(WordArguments& in) {
    const Port port = in.port(1);
    const bool on = in.decimal(1) != 0;
    const uint32_t mode = on || !in.rest().empty() ? in.decimal(1) : 0;
    if (!in.complete()) return false;
    if (on)
        callctl::set_template_parameter(Template::kEchoCancellerOn, 0,
                                        mode == 1   ? 0x908F
                                        : mode == 2 ? 0x901F
                                                    : 0x900F);
    send(port, {on ? Template::kEchoCancellerOn : Template::kEchoCancellerOff});
    return true;
}

bool set_flow_control(WordArguments& in) {
    const Port port = in.port(1);
    if (!in.complete()) return false;
    send(port, {Template::kFlowControl, Template::kChannelMode});
    return true;
}

bool set_tone_control(WordArguments& in) {
    return send_either(in, Template::kToneControlPlain, Template::kToneControlExtended);
}

bool set_dtmf_transport(WordArguments& in) { return send_either(in, Template::kDtmfRelay, Template::kDtmfBypass); }

bool loop_b_channel(WordArguments& in) {
    const Port port = in.port(1);
    if (!in.complete()) return false;
    send(port, {Template::kChannelLoopBackOn});
    mt_printf("Loop Back ON Line= %d \r\n", port);
    return true;
}

bool clear_channels(WordArguments&) {
    const auto lock = callctl::lock_calls();
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        if (callctl::has_connection(port)) callctl::Dctl_Destroy_Channel(port);
    }
    return true;
}

bool raise_alert(WordArguments& in) {
    const auto code = static_cast<uint16_t>(in.decimal(2));
    if (!in.complete()) return false;
    callctl::makeAlertIND(code);
    return true;
}

bool show_dual_filter(WordArguments&) {
    const std::string stored = core::ConfigGetParam("DUALFILTER").value_or(kDualFilters[2].stored);
    const char* meaning = kDualFilters[1].meaning;
    for (const DualFilter& filter : kDualFilters) {
        if (stored == filter.stored) meaning = filter.meaning;
    }
    UT_VxLog(kApp, LogLevel::kAlways, "Current setting : Dual filter > %s \r\n", meaning);
    return true;
}

bool set_dual_filter(WordArguments& in) {
    const uint32_t choice = in.decimal(1, std::size(kDualFilters) - 1);
    if (!in.complete()) return false;
    callctl::g_DualFilterEnabled = choice != 0;
    core::config_set("DUALFILTER", kDualFilters[choice].stored);
    core::config_commit();
    UT_VxLog(kApp, LogLevel::kAlways, "Set Dual filter > %s \r\n", kDualFilters[choice].meaning);
    return true;
}

bool redirect_user_data(WordArguments& in) {
    enum : uint32_t { kTdmSide, kPacketSide, kBothSides };
    if (in.asks_for_help()) {
        note("\r\n redir dir[0:tdm,1:packet,2:both] port[00-07] mac[027f3c112233]\r\n");
        return true;
    }
    const uint32_t side = in.decimal(1, kBothSides);
    const Port port = in.port(2);
    const MacAddress mac = in.mac();
    if (!in.complete()) return false;

    note_macs(mac);
    const auto lock = callctl::lock_calls();
    callctl::set_redirect_macs(Redirect::kRawEthernet, mac, core::g_oMacAddress.load());
    send(port, {Template::kVoicePathOff});
    callctl::Set_PassThru_Redirect(Redirect::kRawEthernet);
    if (side != kPacketSide) {
        send(port, {Template::kTdmTraceOn, Template::kTdmTrace2On});
        note("UD_TDM_REDIRECT_CSMENCAPS >>> \r\n");
    }
    if (side != kTdmSide) {
        send(port, {Template::kPacketTraceOn, Template::kPacketTrace2On});
        note("UD_PACKET_REDIRECT_CSMENCAPS >>> \r\n");
    }
    send(port, {Template::kTracePoint0, Template::kTracePoint1, Template::kTracePoint2, Template::kDiagnosticReportOn,
                Template::kVoicePathOn});
    callctl::g_ud_dir = Redirect::kRawEthernet;
    return true;
}

// Nothing is sent now: a traced port arms the redirection with its next connection.
bool set_trace_destination(WordArguments& in) {
    if (in.asks_for_help()) {
        note("udtrace dest[0:ip, 1:mac] pc_mac[027f3c112233] [pc_ip[150.150.150.64]]\r\n");
        note("udena port[00-07,08:all port] \r\n");
        note("uddis port[00-07,08:all port] \r\n");
        return true;
    }
    const auto record = static_cast<Redirect>(in.decimal(1, raw(Redirect::kReportOnly)));
    MacAddress mac = in.mac();
    const uint32_t pc = record == Redirect::kUdp || !in.rest().empty() ? ntohl(in.address()) : 0;
    if (!in.complete()) return false;

    note_macs(mac);
    if (record == Redirect::kUdp) {
        const uint32_t board = ntohl(core::g_dwLocalIpAddr);
        note_address("Local", board);
        note_address("Dest", pc);
        mac = next_hop(board, pc, mac);
        callctl::set_redirect_udp(board, pc, kTracePort);
    }
    callctl::set_redirect_macs(record, mac, core::g_oMacAddress.load());
    callctl::g_ud_dir = record;
    return true;
}

bool enable_user_data_trace(WordArguments& in) { return switch_user_data_trace(in, true); }
bool disable_user_data_trace(WordArguments& in) { return switch_user_data_trace(in, false); }

}  // namespace gw::maint
