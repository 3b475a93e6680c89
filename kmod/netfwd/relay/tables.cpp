#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

namespace {

// Null outside the port map.
inline if_head** slot_of(Endpoint local) {
    if (is_multicast(local.address)) return nullptr;
    for (const PortRange& range : relay_head.port_map) {
        if (range.covers(local)) return &range.slots[local.port - range.first_port];
    }
    return nullptr;
}

}  // namespace

if_head::~if_head() { if_relay_release(*this); }

void free_port_map(PortMap map) {
    for (const PortRange& range : map) gwk_free(range.slots.data());
    gwk_free(map.data());
}

if_head* if_head_target(Endpoint local) {
    if (is_multicast(local.address)) {
        return relay_head.listed_heads.find([local](const if_head& head) { return head.local == local; });
    }
    if_head** const slot = slot_of(local);
    return slot == nullptr ? nullptr : *slot;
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
    if (if_head** const slot = slot_of(head->local)) {
        *slot = head;
    } else {
        relay_head.listed_heads.append(head);
    }
}

void if_head_del(if_head* head) {
    // A head that was made before the port map is in the list, whatever its address.
    if (relay_head.listed_heads.erase(head)) return;
    *slot_of(head->local) = nullptr;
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

if_node* if_get_uc_loop(const if_head& head) {
    return head.nodes.find([](const if_node& node) { return node.has(abi::NODE_MODE_UC_LOOP); });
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
