/*
 * Changes and reports the relay's table of heads, each of which holds the sockets, nodes,
 * generators and flags of one local address. A handler finds its head by descriptor or by address,
 * tests the request, allocates what it needs and only then alters the head, so a refusal leaves
 * the table as it was. The commands that take a user address instead of a record lock in short
 * steps of their own, so that user memory is read and written with the packet lock free; the
 * others take no lock here.
 */
#include "kmod/netfwd/relay/table_commands.h"

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {
namespace {

// Each command has a decade of codes to itself.
enum Refusal : int {
    kPortMapRefused = -10,
    kAddBadDescriptor = -20,
    kAddBadAddress = -21,
    kAddDescriptorTaken = -22,
    kAddAddressTaken = -23,
    kAddNoMemory = -24,
    // Given by find_relay as well as by delete_relay.
    kNoSuchHead = -30,
    kHeadHasNodes = -31,
    kJoinBadDescriptor = -40,
    kJoinBadGroup = -41,
    kJoinDescriptorTaken = -42,
    kJoinHasGenerator = -43,
    kJoinNoMemory = -44,
    kLeaveNoHead = -50,
    kAddNodeNoHead = -60,
    kAddNodeExists = -61,
    kAddNodeNoMemory = -62,
    kDeleteNodeNoHead = -70,
    kDeleteNodeNoNode = -71,
    kGetNoHead = -80,
    kSetNoHead = -90,
    kFreeNoHead = -110,
    kSsrcNoHead = -250,
    kRemoteNoHead = -260,
    // Given by both statistics commands and by get_rtp_trace.
    kStatisticsNoHead = -270,
    // Given for the discard list and the source lock alike.
    kFilterNoHead = -280,
    kDiscardListed = -281,
    kDiscardNotListed = -282,
};

// Far more than any board has use for; it keeps the sizes below from overflowing.
constexpr uint32_t kMostPortRanges = 1024;

struct TypeBit {
    uint32_t type;
    HeadFlag flag;
};

// Read both ways, by set_type and type_of. A bit not listed is ignored on the way in and missing
// on the way out; the generator bit is one such, and attach and leave_group test it themselves.
constexpr TypeBit kTypeBits[] = {
    {abi::RELAY_TYPE_LEARN, kHeadLearn},
    {abi::RELAY_TYPE_SSRC_FILTER, kHeadSsrcFilter},
    {abi::RELAY_TYPE_MC_LOOP, kHeadMulticastLoop},
    {abi::RELAY_TYPE_RTCP, kHeadRtcp},
    {abi::RELAY_TYPE_SRTP, kHeadSrtp},
    {abi::RELAY_TYPE_SSRC_LOCK, kHeadSsrcLock},
    {abi::RELAY_TYPE_TRACE, kHeadTrace},
};

// Replaces the listed flags as a whole: one whose bit is absent from the type is cleared. Flags
// outside the table, such as kHeadMulticast, keep their value.
void set_type(if_head& head, uint32_t type) {
    for (const TypeBit& bit : kTypeBits) head.set(bit.flag, (type & bit.type) != 0);
}

uint32_t type_of(const if_head& head) {
    uint32_t type = 0;
    for (const TypeBit& bit : kTypeBits) type |= head.has(bit.flag) ? bit.type : 0;
    return type;
}

abi::RelayAddress field_of(Endpoint endpoint) { return {endpoint.address, endpoint.port}; }

abi::RelayCounters counters_of(const if_head& head) {
    const HeadCounters& counters = head.counters;
    return {counters.rx, counters.tx, counters.drop, counters.drop_ssrc, counters.mc_gen};
}

// An unknown code is not refused; it gives a node without a device.
OutDevice out_device(uint32_t code) {
    if (code == abi::NODE_DEV_NET) return OutDevice::kNet;
    return code == abi::NODE_DEV_DSP ? OutDevice::kDsp : OutDevice::kNone;
}

// The assignment resets the whole lock, so whatever it had gathered is lost. A count of 0 is
// raised to 1.
void restart_ssrc_lock(if_head& head, uint32_t packets_needed) {
    head.ssrc_lock = {.needed = packets_needed == 0 ? 1 : packets_needed};
}

// What a head forgets with its last node.
void end_call(if_head& head) {
    rfc2833_reset(head);
    // Only the flag goes; set_source_lock writes the address afresh before it sets the flag again.
    head.set(kHeadSourceLock, false);
    head.trace.stop();
}

// The head stays in the table with its descriptors, so its sockets can be given nodes again.
void strip(if_head& head) {
    head.nodes.clear();
    head.discard_list.clear();
    end_call(head);
}

// A remote that was learned before learning was switched off is not news, even if it was not
// reported.
bool has_news(const if_head& head) { return head.has(kHeadLearn) && head.remote.unreported; }

// Gives a copy, so that get_nat_info can write it to user memory after the lock is released.
std::optional<abi::relay_nat_info> next_news() {
    const kernel::PacketLock lock;
    const if_head* const head = find_head(has_news);
    if (head == nullptr) return std::nullopt;
    return abi::relay_nat_info{first_descriptor(*head), field_of(head->local), field_of(head->remote.endpoint)};
}

// Only once the caller has the entry. A head that learned yet another remote meanwhile, or is gone, is left alone.
void mark_reported(const abi::relay_nat_info& entry) {
    const kernel::PacketLock lock;
    // Looks the head up again by its addresses, since the one that next_news saw may have been
    // freed between the two locks.
    if_head* const head = find_head([&entry](const if_head& at) {
        return has_news(at) && at.local == endpoint_of(entry.local) && at.remote.endpoint == endpoint_of(entry.remote);
    });
    if (head != nullptr) head->remote.unreported = false;
}

// A failed allocation gives an empty span. A count of 0 would look the same, so callers ask for at
// least 1.
template <typename Element>
std::span<Element> allocate_array(size_t count) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): a slot is a pointer.
    auto* const elements = static_cast<Element*>(gwk_alloc(count * sizeof(Element)));
    return {elements, elements == nullptr ? 0 : count};
}

// Empty when there is no memory.
PortMap read_port_map(uintptr_t entries, uint32_t count) {
    const PortMap map = allocate_array<PortRange>(count);
    for (PortRange& range : map) {
        const auto entry = kernel::read_user<abi::relay_portmap_entry>(entries);
        entries += sizeof entry;
        range = {entry.address, entry.first_port, entry.last_port};
        // A reversed range is kept without slots. The test must come before the subtraction: 5000
        // to 5003 needs 4 slots, but 5003 to 5000 would come to -2 and wrap to a huge count.
        if (entry.last_port < entry.first_port) continue;

        range.slots = allocate_array<if_head*>(entry.last_port - entry.first_port + 1);
        if (range.slots.empty()) {
            // Ranges filled earlier own slots of their own, so the map is freed as a whole.
            free_port_map(map);
            return {};
        }
    }
    return map;
}

// Attaches a socket to a group's head, which may be a new one.
int attach(if_head& head, const abi::relay_mc_add_req& request, int no_memory) {
    const bool wants_generator = (request.type & abi::RELAY_TYPE_MC_GEN) != 0;
    // A socket that has joined already keeps its descriptor; the call can still add a generator or
    // change the type.
    const bool wants_descriptor = if_relay_desc(head, request.descriptor) == nullptr;
    // A head takes one generator at most, and this is tested before anything is allocated.
    if (wants_generator && !head.generators.empty()) return kJoinHasGenerator;

    // Both objects are made before either is appended, so running out of memory leaves the head
    // unchanged.
    auto* const descriptor = wants_descriptor ? kernel::create<Descriptor>() : nullptr;
    auto* const generator = wants_generator ? kernel::create<Generator>() : nullptr;
    if ((wants_descriptor && descriptor == nullptr) || (wants_generator && generator == nullptr)) {
        kernel::destroy(descriptor);
        kernel::destroy(generator);
        return no_memory;
    }

    if (descriptor != nullptr) {
        descriptor->number = request.descriptor;
        head.descriptors.append(descriptor);
    }
    if (generator != nullptr) {
        *generator = {.source = endpoint_of(request.generator), .mac = request.generator.hardware.bytes};
        head.generators.append(generator);
    }
    head.set(kHeadMulticast, true);
    // The type belongs to the head, so the latest socket to join sets it for the whole group.
    set_type(head, request.type);
    return 0;
}

}  // namespace

int set_port_map(uintptr_t record) {
    const auto count = kernel::read_user<uint32_t>(record);
    // At least one range, so that an empty map from read_port_map can only mean that memory ran
    // out.
    if (count == 0 || count > kMostPortRanges) return kPortMapRefused;
    // The entries start right after the count. They are read, and the map allocated, before the
    // lock is taken.
    const PortMap map = read_port_map(record + sizeof count, count);
    if (map.empty()) return kPortMapRefused;

    const kernel::PacketLock lock;
    // Tested under the lock, so that of two callers at once only one installs its map. A map in
    // place is not replaced, and the refused copy is freed.
    if (!relay_head.port_map.empty()) {
        free_port_map(map);
        return kPortMapRefused;
    }
    relay_head.port_map = map;
    return 0;
}

int add_relay(const abi::relay_add_req& request) {
    const Endpoint local = endpoint_of(request.local);
    if (request.descriptor < 0) return kAddBadDescriptor;
    if (!local.complete()) return kAddBadAddress;
    // Descriptor and address must both be new to the table, since other commands find a head by
    // either.
    if (if_head_fd(request.descriptor) != nullptr) return kAddDescriptorTaken;
    if (if_head_target(local) != nullptr) return kAddAddressTaken;

    auto* const head = kernel::create<if_head>();
    // Skipped when there is no head, so the one test below covers both allocations.
    auto* const descriptor = head == nullptr ? nullptr : kernel::create<Descriptor>();
    if (descriptor == nullptr) {
        kernel::destroy(head);
        return kAddNoMemory;
    }
    descriptor->number = request.descriptor;
    head->descriptors.append(descriptor);
    head->local = local;
    set_type(*head, request.type);
    head->set(kHeadDspSide, if_head_targettdm(local));
    // The request's SSRC field has two meanings: with the filter it is the SSRC to expect, with
    // the lock the number of packets needed. If both bits are set, the filter takes it.
    if (head->has(kHeadSsrcFilter)) {
        head->expected_ssrc = request.ssrc;
    } else if (head->has(kHeadSsrcLock)) {
        restart_ssrc_lock(*head, request.ssrc);
    }
    // Only a finished head enters the table, with its address and first descriptor set.
    if_head_add(head);
    return 0;
}

int delete_relay(const int32_t& descriptor) {
    if_head* const head = if_head_fd(descriptor);
    if (head == nullptr) return kNoSuchHead;
    // The nodes must go first, through delete_node or free_relay.
    if (!head->nodes.empty()) return kHeadHasNodes;

    if_head_del(head);
    return 0;
}

int join_group(const abi::relay_mc_add_req& request) {
    const Endpoint group = endpoint_of(request.group);
    if (request.descriptor < 0) return kJoinBadDescriptor;
    if (!is_multicast(group.address) || group.port == 0) return kJoinBadGroup;

    // A socket belongs to one head. It may call again for the same group, say to add a generator,
    // but not for another group or when it already has a plain relay.
    if (if_head* const own = if_head_fd(request.descriptor)) {
        if (!own->has(kHeadMulticast) || own->local != group) return kJoinDescriptorTaken;
        return attach(*own, request, kJoinNoMemory);
    }
    // A group has one head, which further sockets share.
    if (if_head* const existing = if_head_target(group)) return attach(*existing, request, kJoinNoMemory);

    auto* const head = kernel::create<if_head>();
    if (head == nullptr) return kJoinNoMemory;
    // A new head has no generator yet, so only memory can fail here, and that gives -24 where an
    // existing head gives -44. The head is not in the table, so destroying it is enough.
    if (const int result = attach(*head, request, kAddNoMemory); result != 0) {
        kernel::destroy(head);
        return result;
    }
    head->local = group;
    if_head_add(head);
    return 0;
}

int leave_group(const abi::relay_mc_del_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kLeaveNoHead;

    head->descriptors.erase(if_relay_desc(*head, request.descriptor));
    // A generator goes here only when the caller names it by its source; it is not tied to the
    // socket that brought it.
    if ((request.type & abi::RELAY_TYPE_MC_GEN) != 0) {
        head->generators.erase(if_relay_gen(*head, endpoint_of(request.generator)));
    }
    // The empty head stays, for the group's next socket.
    if (head->descriptors.empty()) if_relay_release(*head);
    return 0;
}

int add_node(const abi::relay_node_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kAddNodeNoHead;
    // One node per destination in a head, which lets delete_node name a node by its destination
    // alone.
    if (if_node_address(*head, endpoint_of(request.destination)) != nullptr) return kAddNodeExists;
    auto* const node = kernel::create<if_node>();
    if (node == nullptr) return kAddNodeNoMemory;

    *node = {
        .device = out_device(request.device),
        .mode = request.mode,
        .source = endpoint_of(request.source),
        .source_mac = request.source.hardware.bytes,
        .destination = endpoint_of(request.destination),
        .destination_mac = request.destination.hardware.bytes,
        .destination_mac_length = request.destination.hardware.length,
        .tos = request.tos,
        .ttl = request.ttl,
        .ssrc = request.ssrc,
    };
    // end_call stops the trace with the last node, so a node that arrives later has to turn it on
    // again.
    if (head->has(kHeadTrace)) head->trace.on = true;
    head->nodes.append(node);
    return 0;
}

int delete_node(const abi::relay_node_del_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kDeleteNodeNoHead;
    if (!head->nodes.erase(if_node_address(*head, endpoint_of(request.destination)))) return kDeleteNodeNoNode;

    // While other nodes remain, the source lock and the trace go on.
    if (head->nodes.empty()) end_call(*head);
    return 0;
}

int set_relay(const abi::relay_set_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kSetNoHead;

    // Must be read before set_type overwrites the flag.
    const bool was_learning = head->has(kHeadLearn);
    set_type(*head, request.type);
    // The record has no field for the lock's count: callers pass it beforehand as the expected SSRC.
    if (head->has(kHeadSsrcLock)) restart_ssrc_lock(*head, head->expected_ssrc);
    // A remote learned earlier survives a repeated set; only switching learning on starts afresh.
    if (head->has(kHeadLearn) && !was_learning) head->remote = {};
    return 0;
}

int free_relay(const abi::relay_target_req& request) {
    const Endpoint local = endpoint_of(request.local);
    // An incomplete address stands for the whole table. Either way heads are emptied, not removed.
    if (!local.complete()) {
        for_each_head(strip);
        return 0;
    }
    if_head* const head = if_head_target(local);
    if (head == nullptr) return kFreeNoHead;
    strip(*head);
    return 0;
}

// The value doubles as the count for the SSRC lock: 5 set here, followed by set_relay with the
// lock bit, makes the lock need 5 packets, and 0 makes it need 1.
int set_ssrc(const abi::relay_ssrc_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kSsrcNoHead;
    head->expected_ssrc = request.ssrc;
    return 0;
}

int change_discard_list(const abi::relay_dssrc_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kFilterNoHead;

    DiscardList& list = head->discard_list;
    switch (request.operation) {
        case abi::DiscardOperation::kAdd:
            if (!list.add(request.ssrc)) return kDiscardListed;
            break;
        case abi::DiscardOperation::kDelete:
            if (!list.remove(request.ssrc)) return kDiscardNotListed;
            break;
        case abi::DiscardOperation::kClear: list.clear(); break;
        // An unknown operation changes nothing and still gives 0.
        default: return 0;
    }
    // Adding the first SSRC sets the flag, and removing the last one clears it.
    head->set(kHeadDiscardList, !list.empty());
    return 0;
}

int set_source_lock(const abi::relay_lock_req& request) {
    if_head* const head = if_head_fd(request.descriptor);
    if (head == nullptr) return kFilterNoHead;
    head->source_lock = endpoint_of(request.source);
    // An address of 0 unlocks, whatever the port.
    head->set(kHeadSourceLock, request.source.address != 0);
    return 0;
}

int find_relay(const abi::relay_target_req& request) {
    return if_head_target(endpoint_of(request.local)) == nullptr ? kNoSuchHead : 0;
}

int get_relay(abi::relay_get_req& record) {
    const if_head* head = if_head_fd(record.descriptor);
    // The descriptor wins; the address counts only when no head has that descriptor. Both are read
    // before the reply overwrites the record.
    if (head == nullptr) head = if_head_target(endpoint_of(record.local));
    if (head == nullptr) return kGetNoHead;
    record = {first_descriptor(*head), field_of(head->local), type_of(*head)};
    return 0;
}

// Heads may learn more before get_nat_info runs, so that command reports a number of its own.
int get_nat_count(uint32_t& count) {
    count = 0;
    for_each_head([&count](const if_head& head) { count += has_news(head) ? 1 : 0; });
    return 0;
}

int get_nat_info(uintptr_t record) {
    const auto wanted = kernel::read_user<uint32_t>(record);
    uint32_t filled = 0;
    // Each pass takes the first head with news, so it is the marking that moves the loop on. A
    // failed write stops before the mark, and that entry is offered again by the next call.
    for (; filled < wanted; ++filled) {
        const auto news = next_news();
        if (!news || !kernel::write_user(record + sizeof wanted + filled * sizeof *news, *news)) break;
        mark_reported(*news);
    }
    // Overwrites the wanted number with the real one: room for 4 and news from two heads leaves 2.
    kernel::write_user(record, filled);
    return 0;
}

int get_remote(abi::relay_nat_info& record) {
    const if_head* const head = if_head_fd(record.descriptor);
    if (head == nullptr) return kRemoteNoHead;
    // A remote that get_nat_info has delivered comes back as zeros. This command does not mark it,
    // so it stays news for get_nat_info.
    const Endpoint remote = head->remote.unreported ? head->remote.endpoint : Endpoint{};
    record = {record.descriptor, field_of(head->local), field_of(remote)};
    return 0;
}

int get_port_statistics(abi::relay_stat_port_req& record) {
    // The port alone decides; of several heads that share it, the first one found is shown.
    const if_head* const head = find_head([&record](const if_head& at) { return at.local.port == record.port; });
    if (head == nullptr) return kStatisticsNoHead;
    record = {.port = record.port, .counters = counters_of(*head)};
    return 0;
}

int get_statistics(abi::relay_stat_req& record) {
    const if_head* const head = if_head_target(endpoint_of(record.local));
    if (head == nullptr) return kStatisticsNoHead;
    record = {{record.local.address, record.local.port}, counters_of(*head)};
    return 0;
}

int get_rtp_trace(uintptr_t record) {
    const auto request = kernel::read_user<abi::relay_trace_req>(record);
    // The trace is copied whole under the lock, so its entries agree with each other, and user
    // memory is written after the release.
    RtpTrace trace;
    {
        const kernel::PacketLock lock;
        const if_head* const head = if_head_target(endpoint_of(request.local));
        if (head == nullptr) return kStatisticsNoHead;
        trace = head->trace;
    }

    // With 10 asked for and 3 recorded, the reply says that 3 are valid.
    const uint32_t valid = request.count < trace.recorded ? request.count : trace.recorded;
    const abi::relay_trace_req reply{
        {request.local.address, request.local.port}, valid, RtpTrace::kSize, gwk_jiffies()};
    kernel::write_user(record, reply);

    // As many entries as were asked for, valid or not.
    uintptr_t at = record + sizeof reply;
    for (uint32_t age = 0; age < request.count; ++age, at += sizeof(abi::relay_trace_entry)) {
        const RtpTrace::Entry& entry = trace.entry(age);
        if (!kernel::write_user(at, abi::relay_trace_entry{entry.jiffies, entry.ssrc, field_of(entry.source)})) break;
    }
    return 0;
}

}  // namespace gw::relay
