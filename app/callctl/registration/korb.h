// Who the board's KORB is, and how it is reached. Any thread may read these.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/callctl/gwlnk/ies.h"
#include "app/core/guarded.h"
#include "common/packet_headers.h"

namespace gw::callctl {

extern core::Guarded<std::string> g_szKORPIpAddr;   // dotted; where events go
extern core::Guarded<std::string> g_szKORPMacAddr;  // 12 lower-case digits; empty while unknown
extern core::Guarded<MacAddress> g_oKORPMacAddr;
extern std::atomic<uint32_t> g_dwKORPIpAddr;  // network order, as is the netmask
extern std::atomic<uint32_t> g_dwKORPNetMaskAddr;

// The KORB's edition.
inline constexpr uint8_t kSystemRux = 5;
inline constexpr uint8_t kSystemZt = 7;
extern std::atomic<uint8_t> g_TargetSystem_Id;
[[nodiscard]] inline bool is_zt_system() { return g_TargetSystem_Id == kSystemZt; }

extern std::atomic<uint16_t> g_usNationCode;

// Fixed at start.
extern std::atomic<bool> g_bRemoteMode;      // the KORB is beyond a router, perhaps a NAT
extern std::atomic<bool> g_blUseDirectSend;  // events may leave as raw frames to the KORB's MAC
extern std::atomic<bool> g_bDhcpMode;

// The KORB is on the board's own link.
[[nodiscard]] inline bool korb_is_direct() { return !g_bRemoteMode && g_blUseDirectSend; }

// Only then may the KORB change the board's address, gateway and netmask.
[[nodiscard]] inline bool korb_assigns_addresses() { return korb_is_direct() && !g_bDhcpMode; }

// Twelve hexadecimal digits without separators. Any other text gives zeros.
[[nodiscard]] MacAddress MacStrtoHex(std::string_view text);
[[nodiscard]] std::string mac_digits(const MacAddress& mac);

// Dotted text and network order. A text that is no address gives all ones.
[[nodiscard]] std::string address_text(uint32_t address);
[[nodiscard]] uint32_t parse_address(const std::string& text);

// These set the values in use and their configuration keys, and commit nothing. The first tells whether it is new.
bool set_korb_mac(const MacAddress& mac);
void set_korb_address(uint32_t address);
void set_korb_netmask(uint32_t netmask);

// RESETCOUNT: which start of the KORB the board has registered with. None when no count is stored.
void set_korb_reset_count(uint16_t count);
[[nodiscard]] std::optional<bool> is_korb_reset_count(uint16_t count);

// The command by which a ZT system tells its new MAC.
void Set_ZTMac_Change(IeList ies);

// A host route, so that a KORB on the link is reached whatever its network.
void add_route_to_korb();

}  // namespace gw::callctl
