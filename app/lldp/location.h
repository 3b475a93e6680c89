// LLDP-MED location identification (ANSI/TIA-1057 section 10.2.4).
#pragma once

#include <string>

#include "app/lldp/tlv.h"

namespace gw::lldp {

enum class LocationFormat : uint8_t { kNone = 0, kCoordinates = 1, kCivicAddress = 2, kElin = 3 };

struct Location {
    LocationFormat format = LocationFormat::kNone;

    std::string coordinates;  // the sixteen bytes of RFC 3825 in hexadecimal, with or without colons

    uint8_t what = 0;  // RFC 4776
    std::string country;
    std::array<std::string, 33> civic_elements;  // by CA type; empty ones are left out

    std::string elin;
};

// None without a format, and for a location that cannot be encoded.
[[nodiscard]] std::optional<Tlv> create_lldpmed_location_identification_tlv(const Location& lci);

// A fixed civic address, for trying out a switch.
[[nodiscard]] std::optional<Tlv> create_tia_location_identification();

// A neighbour's location, from its format byte on, is only traced.
void trace_location(Bytes data);

}  // namespace gw::lldp
