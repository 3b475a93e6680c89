#include "kmod/netfwd/proxy/media/hardware_cache.h"

#include "kmod/netfwd/proxy/diagnostics/trace.h"
#include "kmod/netfwd/relay/address_text.h"

namespace gw::proxy {
namespace {

struct prx_medhw {
    prx_medhw* next = nullptr;
    uint32_t address = 0;
    MacAddress mac{};
    uint32_t stored = 0;  // in ticks, as is the lifetime
    uint32_t lifetime = 0;
};

constinit List<prx_medhw> entries;

prx_medhw* prx_medhw_target(uint32_t address) {
    return entries.find([address](const prx_medhw& entry) { return entry.address == address; });
}

void trace_change(const char* origin, const char* change, const prx_medhw& entry) {
    trc_printf(kTraceMain, "%s: prx_medhw_%s, ip=%08x, hw=%s\n\r", origin, change, entry.address,
               relay::mac_text(entry.mac).data());
}

constexpr uint32_t ticks_of(uint32_t seconds) { return seconds > UINT32_MAX / GWK_HZ ? UINT32_MAX : seconds * GWK_HZ; }

}  // namespace

bool prx_medhw_add(uint32_t address, const MacAddress& mac, uint32_t lifetime_seconds, const char* origin) {
    prx_medhw* entry = prx_medhw_target(address);
    const bool known = entries.unlink(entry);
    if (!known) entry = kernel::create<prx_medhw>();
    if (entry == nullptr) return false;

    *entry = {.address = address, .mac = mac, .stored = gwk_jiffies(), .lifetime = ticks_of(lifetime_seconds)};
    trace_change(origin, known ? "update" : "add", *entry);
    entries.append(entry);
    return true;
}

bool prx_medhw_del(uint32_t address) { return entries.erase(prx_medhw_target(address)); }

void prx_medhw_release() { entries.clear(); }

HardwareAddress cached_mac(uint32_t address) {
    const prx_medhw* const entry = prx_medhw_target(address);
    return entry == nullptr ? HardwareAddress{} : known_mac(entry->mac);
}

void prx_close_hwaddr() {
    entries.erase_if([now = gwk_jiffies()](const prx_medhw& entry) {
        const bool expired = entry.lifetime != 0 && now - entry.stored > entry.lifetime;
        if (expired) trace_change("k_thrd", "del", entry);
        return expired;
    });
}

}  // namespace gw::proxy
