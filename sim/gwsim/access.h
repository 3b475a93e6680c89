// The user's ways in to a board that stays up.
#pragma once

#include <filesystem>
#include <vector>

#include "sim/host/check.h"

namespace gw::sim {

struct ForwardedPort {
    const char* service;
    uint16_t host_port;
    uint16_t board_port;
    Descriptor listener;  // none when the host's port is taken
};

// Before the namespaces are entered: these sockets are the only ones on the host's own network.
[[nodiscard]] std::vector<ForwardedPort> listen_on_localhost();

// Forwards the ports, and joins the terminal, if there is one, to the serial console.
void open_board_to_user(std::vector<ForwardedPort> ports, const std::filesystem::path& state);

}  // namespace gw::sim
