#include "app/lldp/msap_cache.h"

#include <algorithm>

#include "app/lldp/trace.h"

namespace gw::lldp {

void update_msap_cache(lldp_port& port, Neighbour neighbour) {
    // A waiting frame goes before DELETE_INFO, so on a busy port the state machine never gets to the aged records.
    mibDeleteObjects(port);

    std::vector<Neighbour>& cache = port.msap_cache;
    if (const auto known = std::ranges::find(cache, neighbour.msap, &Neighbour::msap); known != cache.end()) {
        debug_lldp_printf(Trace::kMsap, "MSAP Cache Hit on %s\n", port.name());
        *known = std::move(neighbour);
        return;
    }

    debug_lldp_printf(Trace::kMsap, "MSAP Cache Miss on %s\n", port.name());
    port.rx.tooManyNeighbors = cache.size() >= kMaxNeighbours;
    if (port.rx.tooManyNeighbors) {
        debug_lldp_printf(Trace::kMsap, "Too many neighbors on %s\n", port.name());
        return;
    }
    cache.insert(cache.begin(), std::move(neighbour));
}

void age_neighbours(lldp_port& port) {
    for (Neighbour& neighbour : port.msap_cache) {
        decrement_timer(neighbour.rxInfoTTL);
        if (neighbour.rxInfoTTL == 0) port.rx.rxInfoAge = true;
    }
}

void mibDeleteObjects(lldp_port& port) {
    std::erase_if(port.msap_cache, [](const Neighbour& neighbour) { return neighbour.rxInfoTTL == 0; });
}

void iterate_msap_cache(const lldp_port& port) {
    for (const Neighbour& neighbour : port.msap_cache) {
        debug_lldp_printf(Trace::kMsap, "MSAP of %zu bytes: ", neighbour.msap.size());
        debug_hex_printf(Trace::kMsap, neighbour.msap);
    }
}

void rx_display_timers(const lldp_port& port) {
    if (!lldptrace) return;
    for (const Neighbour& neighbour : port.msap_cache) {
        debug_lldp_printf(Trace::kNormal, "[TIMER] (%s with MSAP: %s) rxInfoTTL: %d\n", port.name(),
                          hex_text(neighbour.msap).c_str(), neighbour.rxInfoTTL);
    }
}

}  // namespace gw::lldp
