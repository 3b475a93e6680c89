#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

if_head::~if_head() { if_relay_release(*this); }

void free_port_map(PortMap map) {
    for (const PortRange& range : map) gwk_free(range.slots.data());
    gwk_free(map.data());
}

if_head* if_head_fd(int32_t descriptor) {
    return find_head([descriptor](const if_head& head) { return if_relay_desc(head, descriptor) != nullptr; });
}

bool if_head_targettdm(Endpoint local) {
    if (is_multicast(local.address)) return false;
    for (const PortRange& range : relay_head.port_map) {
        if (range.first_port == abi::kDspSideFirstPort && range.covers(local)) return true;
    }
    return false;
}

void if_head_add(if_head* head) {
    if (if_head** const slot = port_map_slot(head->local)) {
        *slot = head;
    } else {
        relay_head.listed_heads.append(head);
    }
}

void if_head_del(if_head* head) {
    // A head that was made before the port map is in the list, whatever its address.
    if (relay_head.listed_heads.erase(head)) return;
    *port_map_slot(head->local) = nullptr;
    kernel::destroy(head);
}

void if_head_release() {
    for (const PortRange& range : relay_head.port_map) {
        for (if_head* head : range.slots) kernel::destroy(head);
    }
    free_port_map(relay_head.port_map);
    relay_head.port_map = {};
    relay_head.listed_heads.clear();
}

Descriptor* if_relay_desc(const if_head& head, int32_t number) {
    return head.descriptors.find([number](const Descriptor& descriptor) { return descriptor.number == number; });
}

Generator* if_relay_gen(const if_head& head, Endpoint source) {
    return head.generators.find([source](const Generator& generator) { return generator.source == source; });
}

if_node* if_node_address(const if_head& head, Endpoint destination) {
    return head.nodes.find([destination](const if_node& node) { return node.destination == destination; });
}

int32_t first_descriptor(const if_head& head) {
    return head.descriptors.empty() ? -1 : head.descriptors.front()->number;
}

void if_relay_release(if_head& head) {
    head.nodes.clear();
    rfc2833_reset(head);
    head.generators.clear();
    head.descriptors.clear();
}

}  // namespace gw::relay
