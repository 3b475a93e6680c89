// The TCP ports of the web server and of remote maintenance. Both servers follow a change on their next pass.
// Any thread may call.
#pragma once

#include <cstdint>

namespace gw::web {

[[nodiscard]] uint16_t RdPsysHttpPort();
[[nodiscard]] uint16_t RdPsysTcpMaintPort();

// Both commit the configuration. Port 0 goes back to the default. The caller keeps the two ports apart.
void WrPsysHttpPort(uint16_t port);
void WrPsysTcpMaintPort(uint16_t port);

}  // namespace gw::web
