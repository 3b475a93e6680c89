// IPv4 fragments (RFC 791 section 3.2). Every datagram given here has a checked header and its exact length.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>

#include "common/packet_headers.h"
#include "sim/clock/clock.h"

namespace gw::sim::kernel {

class Reassembler {
public:
    // Gives the whole datagram with its last missing fragment. Fragments that contradict each other end the attempt.
    [[nodiscard]] std::optional<std::vector<uint8_t>> add(Bytes fragment);

private:
    struct Attempt {
        Ipv4Header key;
        clock::Duration deadline;
        std::vector<uint8_t> header;
        std::map<size_t, std::vector<uint8_t>> pieces;
        size_t received = 0;
        std::optional<size_t> total;

        [[nodiscard]] bool insert(size_t offset, Bytes data, bool last);
    };

    std::list<Attempt>::iterator attempt_for(const Ipv4Header& header);

    std::list<Attempt> attempts_;  // oldest first
};

// Calls `send` with the datagram itself if it fits, and otherwise with each of its fragments.
void split_datagram(Bytes datagram, size_t mtu, const std::function<void(Bytes)>& send);

}  // namespace gw::sim::kernel
