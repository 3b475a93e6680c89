// Addresses for a "%s": _inet_htoa(address).data() lasts to the end of the statement.
#pragma once

#include "common/packet_headers.h"
#include "kmod/kernel/kernel.h"

namespace gw::relay {

inline std::array<char, 16> _inet_htoa(uint32_t address) {
    std::array<char, 16> text{};
    gwk_snprintf(text.data(), text.size(), "%u.%u.%u.%u", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                 address & 0xFF);
    return text;
}

inline std::array<char, 18> mac_text(const MacAddress& mac) {
    std::array<char, 18> text{};
    gwk_snprintf(text.data(), text.size(), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4],
                 mac[5]);
    return text;
}

}  // namespace gw::relay
