// A port's neighbours, one record for each MSAP identifier (IEEE 802.1AB-2005 section 10.3.3).
#pragma once

#include "app/lldp/port.h"

namespace gw::lldp {

// Further new neighbours are not cached.
inline constexpr size_t kMaxNeighbours = 64;

// Replaces the neighbour's record, or adds it. Records whose time is up are removed first.
void update_msap_cache(lldp_port& port, Neighbour neighbour);

// One second has passed. Sets rxInfoAge when a neighbour's time is up.
void age_neighbours(lldp_port& port);

// Removes those.
void mibDeleteObjects(lldp_port& port);

// Traces of the identifiers, and of the times left.
void iterate_msap_cache(const lldp_port& port);
void rx_display_timers(const lldp_port& port);

}  // namespace gw::lldp
