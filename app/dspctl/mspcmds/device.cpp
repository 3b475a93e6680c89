#include "app/dspctl/mspcmds/device.h"

#include <algorithm>

#include "app/core/addressing.h"

namespace gw::dspctl {
namespace {

constexpr uint16_t kEtherTypeVlan = 0x8100;
constexpr size_t kVlanTagSize = 4;

bool valid_bus(const TdmBus& bus, uint16_t mode) {
    const auto is_flag = [](uint8_t value) { return value < 2; };
    return bus.bus_id < mode && std::all_of(bus.k1_to_k8.begin(), bus.k1_to_k8.end(), is_flag) && is_flag(bus.k12) &&
           is_flag(bus.k13) && bus.time_slots >= 3 && bus.time_slots <= 1023 && bus.h14 <= 4095 && bus.h16 <= 4095;
}

MspCommand header_command(CommandLevel level, Function of_device, Function of_connection, uint16_t first_word) {
    if (level == CommandLevel::kDevice) return supervisor_command(of_device, {first_word});
    return channel_command(of_connection, {first_word});
}

}  // namespace

MspCommand VCORE_CreateChannel(ConnectionType type, uint16_t time_slot) {
    return supervisor_command(Function::kCreateChannel, {raw(type), time_slot});
}

MspCommand VCORE_DestroyChannel(uint16_t channel) { return supervisor_command(Function::kDestroyChannel, {channel}); }

MspCommand VCORE_EnableMultiCmds(bool enable) { return supervisor_command(Function::kMultiCommand, {enable}); }

MspCommand VCORE_SPUFeatureControl() { return supervisor_command(Function::kSpuFeatures, {4}); }

BuiltCommand VCORE_SelectTdm(const TdmParams& params) {
    if (params.mode != 1 && params.mode != 2 && params.mode != 4) return std::nullopt;
    if (params.bus_count > 1 || (params.bus_count == 1 && !valid_bus(params.bus, params.mode))) return std::nullopt;
    return supervisor_command(Function::kTdmSelect, {params.mode});
}

MspCommand VCORE_TdmEnableBus(uint8_t bus_count) { return supervisor_command(Function::kTdmEnableBus, {bus_count}); }

MspCommand VCORE_SetupTdmParam(const TdmBus& bus) {
    uint8_t flags = 0;
    for (const uint8_t flag : bus.k1_to_k8) flags = static_cast<uint8_t>(flags << 1 | flag);
    return supervisor_command(Function::kTdmBusParameters)
        .word(make_word(flags, bus.time_slots & 0xFF))
        .word(low_word((bus.h14 & 0xC00) << 4 | bus.k12 << 11 | bus.k13 << 10 | (bus.h14 & 0x3FF)))
        .word(bus.h16)
        .word(low_word(bus.bus_id << 2 | bus.time_slots >> 8));
}

MspCommand VCORE_SendEthMacAddr(CommandLevel level, const MacAddress& source, const MacAddress& destination) {
    std::array<uint8_t, EthernetHeader::kSize + kVlanTagSize> header{};
    ByteWriter out{header};
    out.bytes(destination).bytes(source);
    if (const uint16_t vlan = core::g_wVlanTag; vlan != core::kUntagged) {
        out.be16(kEtherTypeVlan).be16(low_word((core::g_oPriorityTag << 13) + vlan));
    }
    out.be16(kEtherTypeIpv4);
    return header_command(level, Function::kDeviceEthernetHeader, Function::kEthernetHeader, 1).octets(out.written());
}

MspCommand VCORE_SetIpHdrChnl(CommandLevel level, const IpHeaderTemplate& header, const ConnIpParams& addresses) {
    std::array<uint8_t, Ipv4Header::kSize + UdpHeader::kSize> headers{};
    ByteWriter out{headers};
    out.u8(static_cast<uint8_t>(header.version << 4 | header.header_words)).u8(header.type_of_service);
    out.be16(header.total_length).be16(header.identification).be16(header.fragment);
    out.u8(header.time_to_live).u8(header.protocol).be16(header.checksum);
    out.bytes(bytes_of(addresses.source_address)).bytes(bytes_of(addresses.destination_address));
    out.bytes(bytes_of(addresses.source_port)).bytes(bytes_of(addresses.destination_port));
    out.be16(header.udp_length).be16(header.udp_checksum);

    const uint16_t options = make_word(header.option_flag, header.option);
    return header_command(level, Function::kDeviceIpHeader, Function::kIpHeader, options).octets(headers);
}

MspCommand VCORE_IpServiceConfig(uint8_t first, uint8_t second) {
    return supervisor_command(Function::kIpService, {make_word(second & 3, first & 1)});
}

MspCommand VCORE_SetIpAddr(uint32_t address) {
    return supervisor_command(Function::kIpAddress).octets(bytes_of(address));
}

BuiltCommand VCORE_SetIpAddrList(std::span<const uint32_t> addresses) {
    if (addresses.size() > DeviceAddresses{}.addresses.size()) return std::nullopt;
    MspCommand command = supervisor_command(Function::kIpAddressList);
    for (const uint32_t address : addresses) command.octets(bytes_of(address));
    return command;
}

MspCommand VCORE_EnableARP() { return supervisor_command(Function::kEnableArp, {1}); }

MspCommand VCORE_EnableICMP() { return supervisor_command(Function::kEnableIcmp, {0xFF01}); }

}  // namespace gw::dspctl
