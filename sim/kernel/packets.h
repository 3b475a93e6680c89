// Packet buffers, for the rest of the user-space kernel and for whoever calls a hook directly.
#pragma once

#include <optional>
#include <vector>

#include "common/bytes.h"
#include "kmod/kernel/network.h"

struct gwk_packet {
    std::vector<uint8_t> storage;  // may be longer than `end`
    size_t start = 0;
    size_t length = 0;
    size_t end = 0;
    std::optional<size_t> link_header;

    [[nodiscard]] gw::MutableBytes bytes() { return {storage.data() + start, length}; }
};

namespace gw::sim::kernel {

// A packet as a hook gets it; `link_header` is empty for one of the board's own. Null when there is no memory.
[[nodiscard]] gwk_packet* make_packet(Bytes link_header, Bytes data);

// Keeps the link header.
void replace_data(gwk_packet& packet, Bytes data);

}  // namespace gw::sim::kernel
