#include "app/callctl/voice/packet_routing.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <span>

#include "app/callctl/log.h"
#include "app/callctl/voice/pass_through.h"

namespace gw::callctl {
namespace {

constexpr std::array<uint16_t, 6> kInterfaceCodes{1, 2, 5, 16, 17, 18};
constexpr size_t kGroupsPerPort = 3;

std::optional<uint32_t> g_lastLanId;

// The groups that the DSP has been told; 0 is a free slot.
std::array<uint32_t, core::kMaxChannels * kGroupsPerPort> g_dwMulticastIP;

// An interface's code is followed by its instance, which is 1 for code 5 alone.
constexpr uint16_t instance_of(uint16_t code) { return code == 5 ? 1 : 0; }

void send_with(Template index, std::initializer_list<uint16_t> parameters) {
    DspCommand command = template_command(index);
    std::copy(parameters.begin(), parameters.end(), command.parameters.begin());
    Set_PassThru_Cmd_Device(index, command);
}

std::span<uint32_t> group_slots() { return std::span{g_dwMulticastIP}.first(core::MAX_DEV_NO * kGroupsPerPort); }

bool IsMulticastIP(uint32_t group) {
    const auto slots = group_slots();
    return std::find(slots.begin(), slots.end(), group) != slots.end();
}

// The first free slot, or else slot 0.
size_t GetIdxMulticastIP() {
    const auto slots = group_slots();
    return static_cast<size_t>(std::find(slots.begin(), slots.end(), 0) - slots.begin()) % slots.size();
}

}  // namespace

bool dctl_selectNIF(uint32_t interface) {
    if (interface >= kInterfaceCodes.size()) return false;
    if (g_lastLanId == interface) return true;

    g_lastLanId = interface;
    const uint16_t code = kInterfaceCodes[interface];
    send_with(Template::kSelectInterface, {code, instance_of(code), 0});
    return true;
}

void dctl_setDefaultDest(uint32_t interface, uint16_t destination) {
    dctl_selectNIF(interface);
    send_with(Template::kDefaultDestination, {destination, instance_of(destination), 0});
}

void dctl_setDefaultPktDest(uint32_t interface, uint16_t kind, uint16_t destination) {
    dctl_selectNIF(interface);
    send_with(Template::kDefaultPacketDestination, {kind, destination, instance_of(destination), 0});
}

void dctl_setupRtpPortRange(uint32_t interface, uint16_t first_port, uint16_t last_port) {
    dctl_selectNIF(interface);
    send_with(Template::kPacketRule, {0x0901, 1, 2, 0, 0xFFFF, 0, first_port, 0, last_port, 1, 5, 1, 0});
}

void dctl_pktRuleConfigDestIpUdpPort(uint32_t interface, uint32_t address, uint16_t first_port, uint16_t last_port) {
    dctl_selectNIF(interface);
    const auto high = static_cast<uint16_t>(address >> 16);
    const auto low = static_cast<uint16_t>(address);
    send_with(Template::kPacketRule, {0x0301, 1, 16, 0xFFFF, 0xFFFF, high, low, high, low, 2, 0x0900, 0, 0});
    dctl_setupRtpPortRange(interface, first_port, last_port);
}

void SetReceiveMulticast(uint32_t group) {
    if (IsMulticastIP(group)) {
        log_trace("SUPVSR_SET_MULTICAST_PAGING >>> 0x%08x is already exist!!!\r\n", htonl(group));
        return;
    }
    g_dwMulticastIP[GetIdxMulticastIP()] = group;
    log_trace("SUPVSR_SET_MULTICAST_PAGING >>> 0x%08x\r\n", htonl(group));

    DspCommand command = template_command(Template::kReceivePagingGroup);
    command.set_bytes(1, multicast_mac(group));
    Set_PassThru_Cmd_Device(Template::kReceivePagingGroup, command);
}

}  // namespace gw::callctl
