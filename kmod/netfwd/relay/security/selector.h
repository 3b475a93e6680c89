// Which packets an ESP association or an SRTP context is for.
#pragma once

#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

struct Selector {
    Endpoint destination{};
    Endpoint source{};  // an address or port of 0, on either side of a comparison, stands for any

    [[nodiscard]] bool matches(const Selector& other) const {
        const auto agree = [](uint32_t a, uint32_t b) { return a == 0 || b == 0 || a == b; };
        return destination == other.destination && agree(source.address, other.source.address) &&
               agree(source.port, other.source.port);
    }
};

}  // namespace gw::relay
