#include "app/callctl/registration/korb.h"

#include <arpa/inet.h>

#include "app/callctl/log.h"
#include "app/core/config_store.h"
#include "app/core/net/routes.h"
#include "app/core/text.h"

namespace gw::callctl {

core::Guarded<std::string> g_szKORPIpAddr;
core::Guarded<std::string> g_szKORPMacAddr;
core::Guarded<MacAddress> g_oKORPMacAddr;
std::atomic<uint32_t> g_dwKORPIpAddr;
std::atomic<uint32_t> g_dwKORPNetMaskAddr;
std::atomic<uint8_t> g_TargetSystem_Id{kSystemRux};
std::atomic<uint16_t> g_usNationCode;
std::atomic<bool> g_bRemoteMode;
std::atomic<bool> g_blUseDirectSend{true};
std::atomic<bool> g_bDhcpMode;

MacAddress MacStrtoHex(std::string_view text) {
    MacAddress mac{};
    if (text.size() != 2 * mac.size()) return {};
    for (size_t i = 0; i < mac.size(); ++i) {
        const auto byte = core::parse_number(text.substr(2 * i, 2), 16);
        if (!byte) return {};
        mac[i] = static_cast<uint8_t>(*byte);
    }
    return mac;
}

std::string mac_digits(const MacAddress& mac) {
    return core::format("%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::string address_text(uint32_t address) { return core::ipv4_inet_htoa(ntohl(address)); }

uint32_t parse_address(const std::string& text) { return inet_addr(text.c_str()); }

bool set_korb_mac(const MacAddress& mac) {
    const std::string digits = mac_digits(mac);
    if (digits == g_szKORPMacAddr.load()) return false;

    // The bytes first: senders take the text as the sign that they are valid.
    g_oKORPMacAddr.store(mac);
    g_szKORPMacAddr.store(digits);
    core::config_set("KORPMACADDRESS", digits);
    return true;
}

void Set_ZTMac_Change(IeList ies) {
    if (const auto mac = ies.mac(GWS_IE_MAC_ADDR); mac && set_korb_mac(*mac)) core::config_commit();
}

void set_korb_address(uint32_t address) {
    const std::string text = address_text(address);
    g_szKORPIpAddr.store(text);
    g_dwKORPIpAddr = address;
    core::config_set("KORPIPADDRESS", text);
}

void set_korb_netmask(uint32_t netmask) {
    g_dwKORPNetMaskAddr = netmask;
    core::config_set("KORPIPNETMASK", address_text(netmask));
}

void set_korb_reset_count(uint16_t count) { core::config_set("RESETCOUNT", core::format("%04x", count)); }

std::optional<bool> is_korb_reset_count(uint16_t count) {
    const auto stored = core::ConfigGetParam("RESETCOUNT");
    if (!stored) return std::nullopt;
    return *stored == core::format("%04x", count);
}

void add_route_to_korb() {
    const uint32_t address = g_dwKORPIpAddr;
    if (!korb_is_direct() || address == 0) return;
    if (const int error = core::route(core::Interface::kEth0, ntohl(address), 0xFFFFFFFF)) {
        log_trace("no route to the KORB at %s : %d\r\n", address_text(address).c_str(), error);
    }
}

}  // namespace gw::callctl
