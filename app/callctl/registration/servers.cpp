#include "app/callctl/registration/servers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include "app/callctl/log.h"
#include "app/callctl/registration/korb.h"
#include "app/core/config_store.h"

namespace gw::callctl {
namespace {

enum class ResetReason : uint8_t { kMovedToRegional = 1, kMovedToLocal = 2 };

constexpr size_t kAddressSize = 4;
constexpr size_t kMacSize = 6;

// In the text forms of the configuration; empty while unknown.
using ServerList = std::array<std::string, 8>;
ServerList g_geoqrsip;
ServerList g_geoqrsmac;
std::string g_szQNSIpAddr;
std::string g_szQNSMacAddr;

std::string read_address(ByteReader& reader) { return address_text(htonl(reader.be32())); }
std::string read_mac(ByteReader& reader) { return mac_digits(reader.array<kMacSize>()); }

// How a list of servers lies in its sub-IE.
struct ListForm {
    const char* name;
    size_t entry_size;
    std::string (*read)(ByteReader&);
};
constexpr ListForm kAddressList{"GWS_SUB_IE_QRS_SERVER_IP", kAddressSize, read_address};
constexpr ListForm kMacList{"GWS_SUB_IE_QRS_SERVER_MAC_ADDR", kMacSize, read_mac};

std::optional<ByteReader> sub_ie(IeList ies, uint8_t id, size_t min_length) {
    const auto value = SearchSubIE(ies, GWS_IE_EXTENSION, id, min_length);
    if (!value) return std::nullopt;
    return ByteReader{*value};
}

void store_list(ServerList& list, const ListForm& form, ByteReader entries) {
    const size_t count = entries.remaining() / form.entry_size;
    if (count > list.size()) {
        log_trace("[ ERR ] %s is too big(qrs number = %d)\r", form.name, static_cast<int>(count));
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        list[i] = form.read(entries);
        log_trace("%s = %s(QRS #%d)\r", form.name, list[i].c_str(), static_cast<int>(i));
    }
}

void learn_local_address(IeList ies) {
    if (auto local = sub_ie(ies, GWS_SUB_IE_QNS_SERVER_IP, kAddressSize)) g_szQNSIpAddr = read_address(*local);
}

std::optional<int> region_of(const std::string& address) {
    const auto found = std::find(g_geoqrsip.begin(), g_geoqrsip.end(), address);
    if (found == g_geoqrsip.end()) return std::nullopt;
    return static_cast<int>(found - g_geoqrsip.begin());
}

// The MAC may be unknown; events then go through the kernel's routing.
void make_korb(const std::string& address, const std::string& mac) {
    set_korb_address(parse_address(address));
    g_oKORPMacAddr.store(MacStrtoHex(mac));
    g_szKORPMacAddr.store(mac);
    core::config_set("KORPMACADDRESS", mac);
}

}  // namespace

void learn_servers_of_call_id_set(IeList ies) {
    if (const auto addresses = sub_ie(ies, GWS_SUB_IE_QRS_SERVER_IP, kAddressSize)) {
        const size_t count = addresses->remaining() / kAddressSize;
        if (count <= g_geoqrsip.size()) {
            log_trace("[ INIT] GWS_SUB_IE_QRS_SERVER_IP number  = %d(length:%d)\r", static_cast<int>(count),
                      static_cast<int>(addresses->remaining()));
        }
        store_list(g_geoqrsip, kAddressList, *addresses);
    }
    learn_local_address(ies);
}

void learn_servers_of_restart(IeList ies) {
    if (const auto addresses = sub_ie(ies, GWS_SUB_IE_QRS_SERVER_IP, kAddressSize)) {
        ByteReader first = *addresses;
        log_trace("====> GWS_SUB_IE_QRS_SERVER_IP = %s \r\n", read_address(first).c_str());
        store_list(g_geoqrsip, kAddressList, *addresses);
    }
    learn_local_address(ies);
    if (const auto macs = sub_ie(ies, GWS_SUB_IE_QRS_SERVER_MAC_ADDR, kMacSize))
        store_list(g_geoqrsmac, kMacList, *macs);
    if (auto local = sub_ie(ies, GWS_SUB_IE_QNS_SERVER_MAC_ADDR, kMacSize)) g_szQNSMacAddr = read_mac(*local);
}

void follow_korb_move(IeList ies, const std::string& address) {
    auto value = sub_ie(ies, GWS_SUB_IE_RESET_REASON, 1);
    if (!value) return;

    const ResetReason reason{value->u8()};
    if (const auto region = region_of(address); region && reason == ResetReason::kMovedToRegional) {
        make_korb(address, g_geoqrsmac[static_cast<size_t>(*region)]);
        log_trace("GWS_SUB_IE_RESET_REASON from %s = %s(region:%d)\r", "QRS", address.c_str(), *region);
    } else if (address == g_szQNSIpAddr && reason == ResetReason::kMovedToLocal) {
        make_korb(address, g_szQNSMacAddr);
    }
}

bool is_korb_or_local_server(const std::string& address) {
    return address == g_szKORPIpAddr.load() || address == g_szQNSIpAddr;
}

bool is_regional_server(const std::string& address) {
    const auto region = region_of(address);
    if (region) log_trace("GWS_IE_KORP_IP_ADDR = %s(region:%d)\r", address.c_str(), *region);
    return region.has_value();
}

}  // namespace gw::callctl
