// The stored setting of a LAN port, and the console's commands for it.
#include <cstdio>

#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/phy.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"

namespace gw::core {
namespace {

constexpr uint32_t kAutoBit = 1;
constexpr uint32_t kFullBit = 2;
constexpr uint32_t kSpeed100Bit = 4;
constexpr uint32_t kAllBits = kAutoBit | kFullBit | kSpeed100Bit;

const char* key_of(int port) { return port == 0 ? "APPDB_LINKA_STATUS" : "APPDB_LINKB_STATUS"; }

std::optional<uint32_t> stored_bits(int port) { return parse_number(ConfigGetParam(key_of(port)).value_or("")); }

std::string describe(LinkSetting setting) {
    if (setting.auto_negotiation) return "AutoNego";
    return format("%s%s%s", "Manual", setting.speed100 ? "/100Mbps" : "/10Mbps", setting.full ? "/FULL" : "/HALF");
}

}  // namespace

LinkSetting RdPsysLinkSet(int port) {
    const uint32_t bits = stored_bits(port).value_or(kAllBits);
    return {(bits & kAutoBit) != 0, (bits & kFullBit) != 0, (bits & kSpeed100Bit) != 0};
}

void WrPsysLinkSet(int port, LinkSetting setting) {
    const std::optional<uint32_t> old = stored_bits(port);
    const uint32_t bits = (old.value_or(0) & ~kAllBits) | (setting.auto_negotiation ? kAutoBit : 0) |
                          (setting.full ? kFullBit : 0) | (setting.speed100 ? kSpeed100Bit : 0);
    // An absent key means auto-negotiation, so 10 Mbit/s half duplex, which is 0, must be written too.
    if (bits == old) return;

    const std::string value = std::to_string(bits);
    config_set(key_of(port), value);
    mt_printf(" ParamValue0  : %s (%s)\n\r", key_of(port), value.c_str());
    config_commit();
}

void mnt_printLink(int port) {
    mt_printf(" Configuration: %s\n\r", describe(RdPsysLinkSet(port)).c_str());
    mt_printf("     DSP link : %s\n\r", getlinkstatus(port) ? "UP" : "DOWN");

    LinkMode mode;
    bool link = false;
    if (const int result = getphylink(port, mode, link); result != 0) {
        mt_putstring(result == -3 ? "Device is in default operation!\n\r" : "Unknown state is returned!\n\r");
        return;
    }
    mt_printf(" Link Status  : %s\n\r Speed Select : %s\n\r Duplex Mode  : %s\n\r", link ? "UP" : "DOWN",
              mode.speed100 ? "100Mbps" : "10Mbps", mode.full ? "FULL" : "HALF");
}

void mnt_EthSetupLink(int port, int full, int speed100) {
    if (full == -1 || speed100 == -1) {
        mt_printf("\n\r [usage] linkset speed(10/100) (half/full)");
        return;
    }
    WrPsysLinkSet(port, {false, full != 0, speed100 != 0});
    mt_printf("updating...\n\r");
    if (setphylink(port, {full != 0, speed100 != 0}) == 0) {
        mt_printf("device fail!\n\r");
        return;
    }
    mnt_printLink(port);
}

void mnt_EthAutoLink(int port) {
    mt_printf(" starting the AutoNego...\n\r");
    WrPsysLinkSet(port, {true, true, true});

    LinkMode mode{true, true};
    if (const int result = miiautonego(port, mode); result != 0) {
        mt_putstring(result == -1 ? " phy is in link-donw state!\n\r" : " error during auto-nego. process\n\r");
        return;
    }
    mt_printf(" End of AutoNego\n\r");
    mnt_printLink(port);
}

void SetEthLink(int port, LinkSetting setting) {
    if (setting.auto_negotiation) return mnt_EthAutoLink(port);
    mnt_EthSetupLink(port, setting.full ? 1 : 0, setting.speed100 ? 1 : 0);
}

void GW_CheckPHY() {
    WatchdogDisable();
    const LinkSetting setting = RdPsysLinkSet(kLanPort);
    std::printf("GW_CheckPHY() >>> Configuration: %s\n\r", describe(setting).c_str());
    if (!setting.auto_negotiation) SetEthLink(kLanPort, setting);
    WatchdogEnable();
}

void system_configurePhyLink() {
    constexpr int kPort = 0;
    const LinkSetting setting = RdPsysLinkSet(kPort);
    if (setting.auto_negotiation) return;
    mt_printf("[INIT_SYS] LAN%d, manual link setup(%dMbps/%s)...\n\r", kPort, setting.speed100 ? 100 : 10,
              setting.full ? "Full" : "Half");
    SetEthLink(kPort, setting);
}

}  // namespace gw::core
