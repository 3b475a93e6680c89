#include "app/callctl/board/diffserv.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/interface.h"
#include "app/syslink/sockets.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kNoDscp = 0xFF;
constexpr uint8_t kDscpWithoutDiffServ = 4;
constexpr size_t kDscpBits = 6;
constexpr uint8_t kDscpMask = 0x3F;
constexpr int kDscpShift = 2;  // within the TOS byte
constexpr uint32_t kTimeToLive = 128;

constexpr uint8_t kExpeditedForwarding = 46;                                                           // RFC 3246
constexpr std::array<uint8_t, 12> kAssuredForwarding{10, 12, 14, 18, 20, 22, 26, 28, 30, 34, 36, 38};  // RFC 2597

uint8_t tos_of(uint8_t dscp) { return static_cast<uint8_t>((dscp & kDscpMask) << kDscpShift); }

void set_time_to_live() {
    if (const int error = core::setipoptions(kTimeToLive)) {
        core::mt_printf("Error!!! DIFFSERV Setting : err = %d, DSCP = 0x%02x\r\n", error, core::g_ucDSCP << kDscpShift);
    }
}

// Six binary digits. The ones before a bad digit stay in the TOS byte.
bool load_digits(const char* key) {
    const std::string digits = core::ConfigGetParam(key).value_or("");
    g_ucRtpDSCPParam = 0;
    for (size_t i = 0; i < kDscpBits; ++i) {
        if (i == digits.size() || (digits[i] != '0' && digits[i] != '1')) return false;
        if (digits[i] == '1') g_ucRtpDSCPParam |= 0x80 >> i;
    }
    return true;
}

bool load_behaviour(const std::string& behaviour) {
    if (behaviour == "PHB_AF") return load_digits("PHBAF_RTP");
    if (behaviour == "PHB_UD") return load_digits("DSCPUD_RTP");
    g_ucRtpDSCPParam = behaviour == "PHB_EF" ? tos_of(kExpeditedForwarding) : 0;
    return behaviour == "PHB_EF" || behaviour == "PHB_DE";
}

// Each setting is kept for the interface and for RTP.
void store(const std::string& setting, std::string_view value) {
    core::config_set("IF0" + setting, value);
    core::config_set(setting + "_RTP", value);
}

void store_behaviour(uint8_t dscp) {
    const std::string digits = std::bitset<kDscpBits>{dscp}.to_string();
    if (dscp == 0) {
        store("PHBCLASS", "PHB_DE");
    } else if (dscp == kExpeditedForwarding) {
        store("PHBCLASS", "PHB_EF");
    } else if (std::find(kAssuredForwarding.begin(), kAssuredForwarding.end(), dscp) != kAssuredForwarding.end()) {
        store("PHBCLASS", "PHB_AF");
        store("PHBAF", digits);
    } else {
        store("PHBCLASS", "PHB_UD");
        store("DSCPUD", digits);
    }
}

}  // namespace

uint8_t g_ucRtpDSCPParam;

void _InitializeDiffServParam() {
    core::g_ucDSCP = 0;
    bool enabled = core::config_equals("DIFFSERV_RTP", "ENABLED");
    if (enabled) {
        const auto behaviour = core::ConfigGetParam("PHBCLASS_RTP");
        if (!behaviour) return;
        enabled = load_behaviour(*behaviour);
    }
    core::g_ucDSCP = enabled ? static_cast<uint8_t>(g_ucRtpDSCPParam >> kDscpShift) : kDscpWithoutDiffServ;
    set_time_to_live();
}

void change_dscp(uint8_t dscp) {
    if (dscp != kNoDscp) core::g_ucDSCP = dscp;
    set_time_to_live();
    syslink::ptPktTxSetIPToSValue(tos_of(core::g_ucDSCP));
    SetDiffServCodePointAll(dscp);
    core::mt_printf("DIFF_SERV_PRETAG >>> DSCP = %02x\r\n", dscp);
}

void SetDiffServCodePointAll(uint8_t dscp) {
    store("DIFFSERV", dscp == kNoDscp ? "DISABLED" : "ENABLED");
    if (dscp != kNoDscp) store_behaviour(dscp & kDscpMask);
    core::config_commit();
}

}  // namespace gw::callctl
