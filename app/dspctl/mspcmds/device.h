// Commands that set up a device: its channels, its TDM bus and its place on the network.
#pragma once

#include "app/dspctl/devices/parameters.h"
#include "app/dspctl/mspcmds/command.h"

namespace gw::dspctl {

// The answer's P1 is the new channel's id.
[[nodiscard]] MspCommand VCORE_CreateChannel(ConnectionType type, uint16_t time_slot);
[[nodiscard]] MspCommand VCORE_DestroyChannel(uint16_t channel);
[[nodiscard]] MspCommand VCORE_EnableMultiCmds(bool enable);
[[nodiscard]] MspCommand VCORE_SPUFeatureControl();

// Checks the whole record, although only the mode is sent.
[[nodiscard]] BuiltCommand VCORE_SelectTdm(const TdmParams& params);
[[nodiscard]] MspCommand VCORE_TdmEnableBus(uint8_t bus_count);
[[nodiscard]] MspCommand VCORE_SetupTdmParam(const TdmBus& bus);

// The two headers exist for a device and for a connection. This one carries the board's VLAN tag, if it has one.
[[nodiscard]] MspCommand VCORE_SendEthMacAddr(CommandLevel level, const MacAddress& source,
                                              const MacAddress& destination);
[[nodiscard]] MspCommand VCORE_SetIpHdrChnl(CommandLevel level, const IpHeaderTemplate& header,
                                            const ConnIpParams& addresses);

// Addresses in network order.
[[nodiscard]] MspCommand VCORE_IpServiceConfig(uint8_t first, uint8_t second);
[[nodiscard]] MspCommand VCORE_SetIpAddr(uint32_t address);
[[nodiscard]] BuiltCommand VCORE_SetIpAddrList(std::span<const uint32_t> addresses);
[[nodiscard]] MspCommand VCORE_EnableARP();
[[nodiscard]] MspCommand VCORE_EnableICMP();

}  // namespace gw::dspctl
