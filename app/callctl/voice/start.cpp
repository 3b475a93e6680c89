#include "app/callctl/voice/start.h"

#include <cstdlib>

#include "app/callctl/board/settings.h"
#include "app/callctl/hooks.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/direct_commands.h"
#include "app/callctl/voice/media_security.h"
#include "app/callctl/voice/packet_routing.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/relay_path.h"
#include "app/callctl/voice/requests.h"
#include "app/core/addressing.h"
#include "app/core/clock.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"
#include "platform/devices.h"

namespace gw::callctl {
namespace {

using core::mt_printf;
using dspctl::accepted;

// One bus of 32 time slots.
constexpr dspctl::TdmParams astTdmSetupParams_g{
    .mode = 1,
    .bus_count = 1,
    .bus = {.bus_id = 0, .k1_to_k8 = {1, 0, 0, 1, 1, 0, 0, 0}, .time_slots = 32, .k13 = 1, .h14 = 511, .h16 = 511},
};

// Where the DSP sends frames that belong to no connection.
constexpr MacAddress aucDesMacAddr1_g{0x02, 0x7F, 0x3C, 0x01, 0x75, 0x84};

constexpr uint16_t kFirmwareVersionFunction = 0x0022;
constexpr size_t kVersionNumbers = 3;

constexpr uint16_t kFeatureEchoCanceller = 0x0004;
constexpr uint16_t kFeatureDualFilter = 0x1000;

constexpr uint32_t kAllHostsGroup = ipv4(224, 0, 0, 1);

void open_dsp() {
    // The link to the DSP carries no IP of the board's own, but has to be up.
    if (std::system("ifconfig eth1 0.0.0.1 netmask 255.255.255.255") != 0) {
        log_error("ifconfig eth1 Failed\n");
    }

    if (dspctl::DCTL_Init() == 0) {
        log_trace("DCTL_Init SUCCESS\n");
    } else {
        log_error("DCTL_Init Failed\n");
    }
    log_trace("TEST Pots2Pots : ucMode -> MASTER\n");

    if (dspctl::DCTL_OpenDevice(g_uiDevID) == 0) {
        log_trace("DCTL_OpenDevice SUCCESS\n");
    } else {
        log_error("DCTL_OpenDevice Failed\n");
    }
}

// A restart would not help, so the board stays down and says so until someone comes.
[[noreturn]] void dctl_initProcFault() {
    constexpr uint32_t kBlinkMs = 500;
    core::WatchdogDisable();
    for (;;) {
        mt_printf(" #### WARNNING, DSP IS IN DOWN STATE!!! CHECK BOARD!!! ####\n\r");
        for (const uint8_t pattern : {uint8_t{0x00}, uint8_t{0xFF}}) {
            ISDB_LedControl(pattern);
            core::msleep(kBlinkMs);
        }
    }
}

void check_firmware() {
    mt_printf("ST %d : query about msp spucode_version : ", 1);
    mt_printf("%s\n\r", dctl_getSpuCodeVersion().value_or("no response").c_str());

    mt_printf("ST %d : spucode_version verification : ", 2);
    if (!va_veryfySpuCodeVersion()) {
        mt_printf("zero revision code read!\n\r");
        mt_printf("entering dsp fault mode...\n\r\r\n");
        dctl_initProcFault();
    }
    mt_printf("passed!\n\r\r\n");
    Set_PassThru_Cmd_Device(Template::kCodeVersions);
}

void open_relay() {
    g_fdIpFilter = platform::open_device("/dev/netfwdc");
    if (g_fdIpFilter < 0) {
        mt_printf("VAINIT : dev(ipfilter) open fail!\n\r");
        return;
    }
    csp_initRelay(core::MAX_DEV_NO);
    init_media_security();
}

void set_up_tdm_bus() {
    const bool done = accepted(dspctl::DCTL_SetTDMParams(g_uiDevID, astTdmSetupParams_g));
    log_error(done ? "DCTL_SetTdmParams SUCCESS\n" : "DCTL_SetTdmParams Failed\n");

    mt_printf("SUPVSR_SET_TS_MODE \r\n");
    Set_PassThru_TSMode(Template::kTimeSlotMode);
}

void set_up_addresses() {
    const MacAddress own_mac = core::g_oMacAddress.load();
    if (accepted(dspctl::DCTL_SetEthMac(g_uiDevID, dspctl::CommandLevel::kDevice, own_mac, aucDesMacAddr1_g))) {
        log_trace("Command Successful thru DCTL_SetEthmac  for Device\n");
    } else {
        log_error("Error in sending Commands thru DCTL_SetEthMac for Device\n");
    }

    const dspctl::DeviceAddresses stIPAddrInfo1_g{.addresses = {RdPsysHostIpAddr()}, .ip_service = {1, 2}};
    if (accepted(dspctl::DCTL_SetDeviceIPAddr(g_uiDevID, stIPAddrInfo1_g))) {
        log_trace("Command Successful thru  DCTL_SetDeviceIPAddr for Device\n");
    } else {
        log_error("Error in sending Commands thru DCTL_SetDeviceIPAddr for Device\n");
    }
}

void set_up_packet_handling() {
    Set_PassThru_Cmd_Device(Template::kReceiveSystemLinkGroup);
    dctl_setupRtpPortRange(0, 60000, 64095);
    dctl_pktRuleConfigDestIpUdpPort(4, board_address(), 8002, 8990);
    dctl_setDefaultDest(2, 16);
    dctl_setDefaultPktDest(2, 3, 16);
    dctl_selectNIF(0);
    Set_PassThru_Cmd_Device(Template::kLinkWatch);
    SetReceiveMulticast(kAllHostsGroup);
}

void choose_echo_canceller() {
    if (is_zt_system()) return;
    DspCommand features = template_command(Template::kDeviceFeatures);
    features.parameters[0] = g_DualFilterEnabled ? kFeatureEchoCanceller | kFeatureDualFilter : kFeatureEchoCanceller;
    Set_PassThru_Cmd_Device(Template::kDeviceFeatures, features);
}

}  // namespace

std::atomic<int> g_fdIpFilter{-1};

void Dctl_Init_Dev() {
    const auto lock = lock_calls();
    GlobalInit();
    open_dsp();
    check_firmware();
    open_relay();
    set_up_tdm_bus();
    set_up_addresses();
    set_up_packet_handling();
    choose_echo_canceller();
}

std::optional<std::string> dctl_getSpuCodeVersion() {
    const auto answer =
        dctl_sendPassThruData(g_uiDevID, dspctl::kSupervisorChannel, {kDeviceQuery, kFirmwareVersionFunction});
    if (!answer) return std::nullopt;

    ByteReader in{*answer};
    in.skip(dspctl::MspCmdHeader::kSize);
    const std::string_view text = core::as_text(in.rest());
    return std::string{text.substr(0, text.find('\0'))};
}

std::optional<std::string> va_veryfySpuCodeVersion() {
    auto version = dctl_getSpuCodeVersion();
    if (!version) return std::nullopt;
    for (size_t n = 0; n < kVersionNumbers; ++n) {
        const std::string field{dctl_btVersionDelimiter(*version, '_', n)};
        if (std::strtol(field.c_str(), nullptr, 10) == 0) return std::nullopt;
    }
    return version;
}

std::string_view dctl_btVersionDelimiter(std::string_view text, char delimiter, size_t n) {
    for (size_t passed = 0; passed <= n; ++passed) {
        const size_t at = text.find(delimiter);
        if (at == std::string_view::npos) return {};
        text.remove_prefix(at + 1);
    }
    return text.substr(0, text.find(delimiter));
}

std::vector<std::string_view> ParseStr(std::string_view text) {
    constexpr size_t kMaxWords = 17;
    constexpr size_t kMaxWordLength = 254;

    std::vector<std::string_view> words;
    while (!text.empty() && words.size() < kMaxWords) {
        const std::string_view word = text.substr(0, text.find(' '));
        if (!word.empty()) words.push_back(word.substr(0, kMaxWordLength));
        text.remove_prefix(word.empty() ? 1 : word.size());
    }
    return words;
}

}  // namespace gw::callctl
