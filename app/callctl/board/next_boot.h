// What the KORB changes about the board's next start. Addresses are in network order.
#pragma once

#include <cstdint>

#include "app/callctl/outcome.h"
#include "app/callctl/registration/registration.h"

namespace gw::callctl {

// Where one of the board's addresses is kept.
struct StoredAddress {
    const char* key;
    const char* boot_variable;
};
inline constexpr StoredAddress kBoardAddress{"IF0IPADDRESS", "ipaddr"};
inline constexpr StoredAddress kBoardGateway{"IF0IPGATEWAY", "gatewayip"};
inline constexpr StoredAddress kBoardNetmask{"IF0IPNETMASK", "netmask"};

void store_address(const StoredAddress& place, uint32_t address);

// Writing the flash is slow: the watchdog gets an edge before and after.
void commit_between_pulses();

// Commits the cause, from which the next start takes its start point.
Outcome restart_with_cause(StartPoint cause);

}  // namespace gw::callctl
