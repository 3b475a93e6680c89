/*
 * Handles the KORB's answer that sets call IDs, addresses and system type. CallID_Set_Ack() drops
 * answers for another board, learns the servers and decides whether the answer is acceptable.
 * Parse_CallID_Set() then holds back a new KORB once, or applies the IEs one by one and takes over
 * the board's addresses. If those change, it commits them and asks for a restart; otherwise it
 * adds routes, commits and sends the status. The flags and the remembered MAC carry state from one
 * answer to the next.
 */
#include "app/callctl/registration/call_id_set.h"

#include <arpa/inet.h>

#include <algorithm>

#include "app/callctl/board/next_boot.h"
#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/registration/polling.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/registration/servers.h"
#include "app/callctl/registration/status.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/net/routes.h"
#include "app/core/watchdog.h"

namespace gw::callctl {
namespace {

constexpr int32_t kToneTablesDelay = 12000;
constexpr int32_t kRefusalDelay = 1000;

// Network order.
struct Network {
    uint32_t address = 0;
    uint32_t netmask = 0;

    [[nodiscard]] bool exists() const { return netmask != 0; }
    // Without the test for a mask, an unset network would contain every host.
    [[nodiscard]] bool contains(uint32_t host) const { return exists() && (host & netmask) == (address & netmask); }
};

// The system's own networks, on the board's link whatever the board's address.
Network first_private_network;
// Both networks outlast a message, so an answer without their IEs keeps the earlier values.
Network second_private_network;

// The MAC of the KORB refused last, which is let in when it answers again.
MacAddress g_oTempKORPMacAddr;

// Until a first answer has been accepted, any will do. After that it must name a KORB address that
// belongs to the present KORB, a local server or a regional one; an answer without an address
// fails.
bool is_acceptable(IeList ies) {
    if (!g_bSetCallID) return true;
    const auto address = ies.address(GWS_IE_KORP_IP_ADDR);
    return address && (is_korb_or_local_server(address_text(*address)) || is_regional_server(address_text(*address)));
}

// A KORB with both a new MAC and a new address has to answer twice, which leaves the known one time to come first.
bool refuse_new_korb(IeList ies) {
    const auto mac = ies.mac(GWS_IE_KORP_MAC_ADDR);
    const auto address = ies.address(GWS_IE_KORP_IP_ADDR);
    // Only one refused MAC is remembered, so the second answer has to come before that of yet
    // another new KORB.
    if (!mac || *mac == g_oKORPMacAddr.load() || *mac == g_oTempKORPMacAddr) return false;
    if (!address || *address == g_dwKORPIpAddr) return false;

    g_oTempKORPMacAddr = *mac;
    // With both flags down, is_acceptable() lets the next answer through whatever its address.
    g_bSetCadence = false;
    g_bSetCallID = false;
    RetrySec = kRefusalDelay;
    return true;
}

void take_call_ids(Bytes value) {
    core::mt_printf("GWS_IE_CALL_ID Len= %d \r\n", static_cast<int>(value.size()));
    ByteReader records{value};
    for (Port port = 0; port < core::kMaxChannels; ++port) {
        // A record is one skipped byte and a 4-byte ID, so 10 bytes fill ports 0 and 1. The check
        // comes before the store: a cut-off record is dropped, and the ports after it keep their
        // old IDs.
        records.skip(1);
        const CallId id = records.le32();
        if (!records.ok()) break;
        g_dwCallID[port] = id;
        core::mt_printf("GWS_IE_CALL_ID[%d]= %08x \r\n", port, id);
    }
}

void take_system_type(uint8_t type) {
    // An unknown type counts as RUX; the switch below only prints.
    g_TargetSystem_Id = type == kSystemZt ? kSystemZt : kSystemRux;
    switch (type) {
        case kSystemRux: core::mt_printf("KORB is Orvex-RUX System\r\n"); break;
        case kSystemZt: core::mt_printf("KORB is Orvex-ZT System\r\n"); break;
        default: core::mt_printf("Unknown KORB type. Use default value(Orvex-RUX)\r\n"); break;
    }
}

void take_korb_address(uint32_t address) {
    set_korb_address(address);
    core::mt_printf("KORPIPADDRESS : %s\r\n", address_text(address).c_str());
    add_route_to_korb();
}

void take_extension(IeList sub_ies) {
    for (const T_GWLNK_IE& sub_ie : sub_ies) {
        if (const auto on = sub_ie.u8(); on && sub_ie.id == GWS_SUB_IE_T38_ENABLE) set_t38_enabled(*on != 0);
    }
}

void apply(const T_GWLNK_IE& ie) {
    // An address that cannot be read leaves the old value in place.
    const auto take_address = [&ie](uint32_t& place) { place = ie.address().value_or(place); };
    switch (ie.id) {
        case GWS_IE_CALL_ID: take_call_ids(ie.value); break;
        case GWS_IE_PRIVATE_NETMASK: take_address(first_private_network.netmask); break;
        case GWS_IE_PRIVATE_IP_ADDR: take_address(first_private_network.address); break;
        case GWS_IE_2ND_PRIVATE_NETMASK: take_address(second_private_network.netmask); break;
        case GWS_IE_2ND_PRIVATE_IP_ADDR: take_address(second_private_network.address); break;
        case GWS_IE_EXTENSION: take_extension(IeList{ie.value}); break;
        case GWS_IE_NATION_CODE: g_usNationCode = ie.be16().value_or(g_usNationCode); break;
        case GWS_IE_KORP_MAC_ADDR:
            // The count restarts when set_korb_mac() returns true. IEs are applied in message
            // order, so a reset count after the MAC replaces this 0, while one before it is lost.
            if (const auto mac = ie.mac(); mac && set_korb_mac(*mac)) set_korb_reset_count(0);
            break;
        case GWS_IE_KORP_IP_ADDR:
            if (const auto address = ie.address()) take_korb_address(*address);
            break;
        case GWS_IE_KORP_NETMASK:
            if (const auto netmask = ie.address()) set_korb_netmask(*netmask);
            break;
        case GWS_IE_RESET_COUNT:
            if (const auto count = ie.be16()) set_korb_reset_count(*count);
            break;
        case GWS_IE_SYSTEM_TYPE:
            if (const auto type = ie.u8()) take_system_type(*type);
            break;
        default: break;
    }
}

bool change_address(std::atomic<uint32_t>& in_use, const StoredAddress& place, uint32_t address) {
    // Takes the new value and compares the old one in a single step, so an unchanged address is
    // neither stored nor a reason to restart.
    if (in_use.exchange(address) == address) return false;
    store_address(place, address);
    core::mt_printf("%s : %s\r\n", place.key, address_text(address).c_str());
    return true;
}

// True when the board has to restart for them.
bool take_board_addresses(IeList ies) {
    bool changed = false;
    // A missing address and a zero one are both ignored.
    if (const uint32_t address = ies.address(GWS_IE_IP_ADDR).value_or(0)) {
        changed |= change_address(core::g_dwLocalIpAddr, kBoardAddress, address);
    }
    if (const auto gateway = ies.address(GWS_IE_GATEWAY_ADDR)) {
        changed |= change_address(core::g_dwRouterIpAddr, kBoardGateway, *gateway);
    }
    // Comes after the board's address is updated, so that the mask is chosen for the new address.
    // Outside the first private network the KORB's mask applies, and a zero mask changes nothing.
    const uint32_t netmask = first_private_network.contains(core::g_dwLocalIpAddr) ? first_private_network.netmask
                                                                                   : g_dwKORPNetMaskAddr.load();
    if (netmask != 0) changed |= change_address(core::g_dwLocalNetMask, kBoardNetmask, netmask);
    return changed;
}

// A network that only shares the board's base address, under another mask, still needs its route.
void add_route(const Network& network, const char* name) {
    const uint32_t destination = ntohl(network.address & network.netmask);
    const uint32_t netmask = ntohl(network.netmask);
    const Network own{core::g_dwLocalIpAddr, core::g_dwLocalNetMask};
    // A network with the board's own mask and base address gets no route here, nor does one
    // without a mask.
    if (!network.exists() || (network.netmask == own.netmask && network.contains(own.address))) return;

    // Every applied answer that does not restart the board can come here again, so a route that
    // exists must not be added twice.
    if (core::checkroutes(destination, netmask, 0)) {
        log_always("checkroutes() >>> %s was already set ++++++++++++++ <<<\r\n", name);
    } else {
        core::staticroutes(true, destination, netmask, 0, core::Interface::kEth0);
        log_always("staticroutes() >>> %s +++++++++++++++++++++++++++++ <<<\r\n", name);
    }
}

Outcome Parse_CallID_Set(IeList ies) {
    // Has to come before any IE is applied, or the new KORB's MAC and address would already have
    // replaced the known ones.
    if (refuse_new_korb(ies)) return Outcome::kCarryOn;

    // All IEs go first, because the choice of the board's netmask depends on the networks they
    // bring.
    for (const T_GWLNK_IE& ie : ies) apply(ie);
    if (korb_assigns_addresses() && take_board_addresses(ies)) {
        core::mt_printf("Parse_CallID_Set >>> Reset !!!\r\n");
        // The new addresses have to be committed before the restart, which skips the commit
        // further down.
        commit_between_pulses();
        return Outcome::kRestartBoard;
    }
    core::WatchdogPulse(true);

    if (ies.has(GWS_IE_CALL_ID_TAG)) g_bCallIDSend = true;
    if (korb_is_direct()) {
        add_route(first_private_network, "g_dw1stPrivateIpAddr");
        if (second_private_network.address != 0) add_route(second_private_network, "g_dw2ndPrivateIpAddr");
    }
    core::config_commit();
    Status_GWLNK_Msg();
    return Outcome::kCarryOn;
}

}  // namespace

Outcome CallID_Set_Ack(uint8_t slot, IeList ies) {
    if (names_another_board(ies)) return Outcome::kCarryOn;

    // Before the test below, so that a server that takes over can vouch for itself.
    learn_servers_of_call_id_set(ies);
    // Set even when the answer turns out not to be acceptable.
    g_oStartPoint = StartPoint::kAnswered;

    if (is_acceptable(ies)) {
        g_oSlot = slot;
        g_wSlot = ies.be16(GWS_IE_SLOT).value_or(0);
        // Capped before the addition so that the sum cannot pass INT32_MAX; a value of 500 becomes
        // 12500.
        RetrySec = std::min(RetrySec, INT32_MAX - kToneTablesDelay) + kToneTablesDelay;
        // Must be set before Parse_CallID_Set(), which clears it again and shortens RetrySec when
        // it refuses a new KORB. Set afterwards, it would undo the refusal.
        g_bSetCallID = true;
        expect_tone_tables();
        if (Parse_CallID_Set(ies) == Outcome::kRestartBoard) return Outcome::kRestartBoard;
    }
    // Reached also when the answer was not acceptable or its KORB was refused.
    if (is_zt_system()) {
        set_poll_watch(true);
        core::mt_printf("[ss] g_wKORPPolling = 1 !!!\r\n");
    }
    return Outcome::kCarryOn;
}

// Afterwards a KORB with a new MAC and a new address has to answer twice again.
void forget_refused_korb() { g_oTempKORPMacAddr = {}; }

}  // namespace gw::callctl
