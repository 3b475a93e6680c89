#include "app/callctl/registration/restart.h"

#include <arpa/inet.h>

#include <algorithm>

#include "app/callctl/board/next_boot.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/nat.h"
#include "app/callctl/registration/polling.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/registration/servers.h"
#include "app/callctl/voice/channel.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kRestartByAddress = 2;
constexpr uint32_t kResetAddress = ipv4(10, 1, 1, 1);
constexpr MacAddress kAllOnes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

bool names_korb_by_address(IeList ies) { return ies.u8(GWS_IE_RESTART_TYPE) == kRestartByAddress; }

// The server lists are taken first: the command may come from a server that has just taken over.
bool is_from_own_korb(IeList ies) {
    if (!names_korb_by_address(ies)) {
        const auto mac = ies.mac(GWS_IE_KORP_MAC_ADDR);
        return mac && mac_digits(*mac) == g_szKORPMacAddr.load();
    }
    const auto address = ies.address(GWS_IE_KORP_IP_ADDR);
    if (!address) return false;
    learn_servers_of_restart(ies);
    follow_korb_move(ies, address_text(*address));
    return is_korb_or_local_server(address_text(*address));
}

// A soft restart leaves the calls up.
bool take_soft_restart(IeList ies) {
    const auto states = SearchIE(ies, GWS_IE_CHANNEL_STATE);
    if (states) set_poll_watch(false);
    g_aucSoftRestartChan =
        states && std::any_of(states->begin(), states->end(), [](uint8_t in_call) { return in_call; });
    return g_aucSoftRestartChan;
}

// Each of these three tells whether it has stored something for the next start.
bool take_new_address(IeList ies) {
    const uint32_t address = ies.address(GWS_IE_IP_ADDR).value_or(0);
    if (!korb_assigns_addresses() || address == 0 || address == core::g_dwLocalIpAddr) return false;
    store_address(kBoardAddress, address);
    return true;
}

bool take_new_gateway(IeList ies) {
    const auto gateway = ies.address(GWS_IE_GATEWAY_ADDR);
    if (!korb_assigns_addresses() || !gateway || *gateway == core::g_dwRouterIpAddr) return false;
    store_address(kBoardGateway, *gateway);
    return true;
}

bool take_address_reset(IeList ies) {
    if (!korb_assigns_addresses() || ies.u8(GWS_IE_IP_RESET) != 1) return false;
    store_address(kBoardAddress, htonl(kResetAddress));
    return true;
}

Outcome restart_for_direct_sending(StartPoint cause) {
    core::config_set("DIRECTSEND", "YES");
    return restart_with_cause(cause);
}

bool any_connection() {
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        if (has_connection(port)) return true;
    }
    return false;
}

// A large system restarts its boards in batches, by the last byte of their MAC.
bool is_in_mac_range(IeList ies) {
    const auto range = SearchIE(ies, GWS_IE_MAC_RANGE, 2);
    const uint8_t own = core::g_oMacAddress.load().back();
    return !range || ((*range)[0] <= own && own <= (*range)[1]);
}

// A board that knows no KORB yet listens to any, also to a command that names none.
bool fits(const core::Guarded<std::string>& known, const std::optional<std::string>& named) {
    const std::string text = known.load();
    return text.empty() || text == named;
}

Outcome follow_korb_restart(const char* named_by) {
    g_dwCallID[0] = kRegistrationCallId;
    begin_registration(StartPoint::kKorpRestart, staggered_delay());
    start_nat_test();
    core::mt_printf("KORP_Restart[1e] >>> %s\r\n", named_by);
    return Outcome::kCarryOn;
}

Outcome korp_restart_by_mac(IeList ies) {
    const auto mac = ies.mac(GWS_IE_KORP_MAC_ADDR);
    if (!fits(g_szKORPMacAddr, mac ? std::optional{mac_digits(*mac)} : std::nullopt)) return Outcome::kCarryOn;
    if (take_address_reset(ies)) return restart_for_direct_sending(StartPoint::kKorpRestart);

    // The KORB repeats its announcement; the count tells a repeat from another restart.
    const auto count = ies.be16(GWS_IE_RESET_COUNT);
    if (!count) return Outcome::kCarryOn;
    const auto is_repeat = is_korb_reset_count(*count);
    if (!is_repeat.has_value() || (*is_repeat && (g_bSetCallID || g_bSetCadence))) return Outcome::kCarryOn;

    Parse_KORP_Info_Set(ies);
    set_korb_reset_count(*count);
    return follow_korb_restart("MAC");
}

Outcome korp_restart_by_address(IeList ies) {
    const auto address = ies.address(GWS_IE_KORP_IP_ADDR);
    if (!fits(g_szKORPIpAddr, address ? std::optional{address_text(*address)} : std::nullopt)) return Outcome::kCarryOn;

    Parse_KORP_Info_Set(ies);
    const bool address_reset = take_address_reset(ies);
    if (take_new_gateway(ies) || address_reset) return restart_for_direct_sending(StartPoint::kKorpRestart);
    return follow_korb_restart("IP");
}

}  // namespace

Outcome Cmd_Restart(IeList ies) {
    if (names_another_board(ies) || !is_from_own_korb(ies)) return Outcome::kCarryOn;

    const bool soft = take_soft_restart(ies);
    Parse_KORP_Info_Set(ies);

    const bool new_address = take_new_address(ies);
    const bool new_gateway = take_new_gateway(ies);
    if (new_address || new_gateway || (!soft && is_zt_system())) {
        return restart_for_direct_sending(StartPoint::kRestartCommand);
    }
    if (!soft && g_bSetCadence && any_connection()) return restart_with_cause(StartPoint::kRestartCommand);

    begin_registration(StartPoint::kRestartCommand, 1);
    start_nat_test();
    return Outcome::kCarryOn;
}

Outcome KORP_Restart(IeList ies) {
    if (!is_in_mac_range(ies)) return Outcome::kCarryOn;
    return names_korb_by_address(ies) ? korp_restart_by_address(ies) : korp_restart_by_mac(ies);
}

void Parse_KORP_Info_Set(IeList ies) {
    for (const T_GWLNK_IE& ie : ies) {
        if (const auto mac = ie.mac(); mac && ie.id == GWS_IE_KORP_MAC_ADDR) set_korb_mac(*mac);
        if (const auto netmask = ie.address(); netmask && ie.id == GWS_IE_KORP_NETMASK) set_korb_netmask(*netmask);
        if (const auto address = ie.address(); address && ie.id == GWS_IE_KORP_IP_ADDR) {
            set_korb_address(*address);
            add_route_to_korb();
        }
    }
}

Outcome Mac_Change(IeList ies) {
    const auto value = SearchIE(ies, GWS_IE_MAC_ADDR);
    MacAddress mac{};
    if (!value || value->size() != mac.size()) return Outcome::kCarryOn;
    copy_bytes(mac, *value);
    if (mac == MacAddress{} || mac == kAllOnes) return Outcome::kCarryOn;

    core::WatchdogPulse(true);
    if (const int error = core::SetLocalMacAddress(mac)) core::mt_printf("MAC address not stored : %d\r\n", error);
    core::config_set("IF0MAC", core::mac_to_text(mac));
    commit_between_pulses();
    return Outcome::kRestartBoard;
}

}  // namespace gw::callctl
