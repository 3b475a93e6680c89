#include "kmod/netfwd/proxy/media/media_clients.h"

namespace gw::proxy {

bool prx_medcli::assign(const Host& place, PortBounds range) {
    if (range.last < range.first) return false;
    if (counters.empty() || range != ports) {
        const size_t count = size_t{range.last} - range.first + 1;
        auto* const table = static_cast<PortCounters*>(gwk_alloc(count * sizeof(PortCounters)));
        if (table == nullptr) return false;
        gwk_free(counters.data());
        counters = {table, count};
        ports = range;
    }
    host = place;
    return true;
}

bool prx_medcli_add(const Host& host, PortBounds ports) {
    auto* const client = kernel::create<prx_medcli>();
    if (client == nullptr || !client->assign(host, ports)) {
        kernel::destroy(client);
        return false;
    }
    _proxy_medhd.clients.append(client);
    return true;
}

prx_medcli* prx_medcli_del(prx_medcli* client) { return _proxy_medhd.clients.unlink(client) ? client : nullptr; }

void prx_medcli_release() { _proxy_medhd.clients.clear(); }

prx_medcli* media_client_at(Endpoint endpoint) {
    return _proxy_medhd.clients.find([endpoint](const prx_medcli& client) {
        return client.host.endpoint.address == endpoint.address && client.ports.holds(endpoint.port);
    });
}

prx_medcli* owner_of_media_port(uint16_t port) {
    return _proxy_medhd.clients.find([port](const prx_medcli& client) { return client.ports.holds(port); });
}

prx_medcli* prx_medcli_target(uint32_t address, uint16_t port) {
    return address == 0 ? owner_of_media_port(port) : media_client_at({address, port});
}

}  // namespace gw::proxy
