// The DSP is also the board's Ethernet switch. These commands tell it which packets it takes and where the rest go;
// each first selects the network interface, 0 to 5, that it applies to. The DSP's firmware defines their words.
// Addresses are in host order. Callers hold lock_calls().
#pragma once

#include <cstdint>

namespace gw::callctl {

// False for an interface that does not exist.
bool dctl_selectNIF(uint32_t interface);

void dctl_setDefaultDest(uint32_t interface, uint16_t destination);
void dctl_setDefaultPktDest(uint32_t interface, uint16_t kind, uint16_t destination);
void dctl_setupRtpPortRange(uint32_t interface, uint16_t first_port, uint16_t last_port);
void dctl_pktRuleConfigDestIpUdpPort(uint32_t interface, uint32_t address, uint16_t first_port, uint16_t last_port);

// Has the DSP pass the group's frames on. It is never told to stop.
void SetReceiveMulticast(uint32_t group);

}  // namespace gw::callctl
