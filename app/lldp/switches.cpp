#include "app/lldp/switches.h"

#include <cstdlib>

#include "app/core/config_store.h"
#include "app/core/console/print.h"

namespace gw::lldp {

std::atomic<uint8_t> g_ucLLDPEnable;
std::atomic<uint8_t> g_ucLLDPMEDEnable;

namespace {

constexpr char kLldpKey[] = "LLDP_CTRL_LAN1";
constexpr char kMedKey[] = "LLDP_MEDCTRL_LAN1";

uint8_t commit_switch(const char* key, bool on) {
    core::config_set(key, on ? "1" : "0");
    core::config_commit();
    return on ? 1 : 0;
}

uint8_t load_switch(const char* key, bool default_on) {
    const std::string text = core::ConfigGetParam(key).value_or("");
    return text.empty() ? commit_switch(key, default_on) : static_cast<uint8_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

void load_switches() {
    g_ucLLDPEnable = load_switch(kLldpKey, true);
    g_ucLLDPMEDEnable = g_ucLLDPEnable != 0 ? load_switch(kMedKey, false) : commit_switch(kMedKey, false);
}

void store_switches(bool lldp, bool med) {
    core::config_set(kLldpKey, lldp ? "1" : "0");
    commit_switch(kMedKey, med);
}

void print_switches() {
    core::mt_printf("LLDP : %s, MED : %s \r\n", g_ucLLDPEnable != 0 ? "On" : "Off",
                    g_ucLLDPMEDEnable != 0 ? "On" : "Off");
}

}  // namespace gw::lldp
