// The neighbour cache in words. No command shows it.
#pragma once

#include <span>
#include <string>

#include "app/lldp/port.h"

namespace gw::lldp {

// Cut at 2047 characters. On the thread that owns the ports.
[[nodiscard]] std::string lldp_neighbor_information(std::span<const lldp_port> ports);

// A TLV's value; in hexadecimal where it is malformed or of no known form.
[[nodiscard]] std::string decode_tlv_subtype(const Tlv& tlv);

}  // namespace gw::lldp
