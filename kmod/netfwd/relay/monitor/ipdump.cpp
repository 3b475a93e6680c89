#include "kmod/netfwd/relay/monitor/ipdump.h"

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/headers.h"
#include "kmod/netfwd/relay/output.h"
#include "kmod/netfwd/relay/transmit.h"

namespace gw::relay {

struct MirrorRule {
    MirrorRule* next = nullptr;
    abi::DumpSelector selector{};
    Endpoint remote{};  // port 0 keeps the packet's
    MacAddress remote_mac{};
    MacAddress source_mac{};
    uint32_t copies = 0;

    [[nodiscard]] bool has(uint32_t mode_bits) const { return (selector.mode & mode_bits) == mode_bits; }
};

constinit List<MirrorRule> _ipdump_head;

namespace {

constexpr char kFileName[] = "relay_ipdump";

enum Refusal : int {
    kBadProtocol = -300,
    kNoSuchRule = -300,
    kNoEndChosen = -301,
    kRuleExists = -302,
    kOutOfMemory = -303
};

struct ModeWord {
    uint32_t bit;
    const char* text;
};

constexpr ModeWord kModeWords[] = {
    {abi::kDumpReceived, " rx"},
    {abi::kDumpSent, " tx"},
    {abi::kDumpBySource, " src"},
    {abi::kDumpByDestination, " dest"},
    {abi::kDumpBeforeCrypto, " before_cr"},
    {abi::kDumpAfterCrypto, " after_cr"},
    {abi::kDumpMacSend, " macsend"},
};

// The mode bits that choose packets, as against how they are sent.
constexpr uint32_t kSelectingBits = abi::kDumpMacSend - 1;

constexpr bool can_be_mirrored(uint8_t protocol) { return protocol == kProtocolUdp || protocol == kProtocolTcp; }

MirrorRule* ipdump_search(uint32_t wanted, uint8_t protocol, Endpoint endpoint) {
    return _ipdump_head.find([=](const MirrorRule& rule) {
        const abi::DumpSelector& selector = rule.selector;
        return rule.has(wanted & kSelectingBits) && selector.protocol == protocol &&
               endpoint.port >= selector.first_port && endpoint.port <= selector.last_port &&
               (selector.address == 0 || selector.address == endpoint.address);
    });
}

MirrorRule* rule_covering(const abi::DumpSelector& selector) {
    return ipdump_search(selector.mode, selector.protocol, {selector.address, selector.first_port});
}

Endpoint destination_of_copy(const MirrorRule& rule, const nf_ifh& packet) {
    if (rule.has(abi::kDumpMacSend)) return packet.destination;
    if (!rule.has(abi::kDumpBySource) || rule.remote.port == 0) return {rule.remote.address, packet.destination.port};

    // The rule's range of source ports is mapped onto a range at the monitor.
    return {rule.remote.address,
            static_cast<uint16_t>(rule.remote.port + packet.source.port - rule.selector.first_port)};
}

// The copy passes no check point itself.
SendResult ipdump_forward_packet(const nf_ifh& packet, const MirrorRule& rule) {
    nf_ifh copy = copy_packet(packet);
    if (copy.buffer == nullptr) return kNoMemory;

    rebuild_headers(copy, {.source = packet.source, .destination = destination_of_copy(rule, packet)});
    direct_to(copy, relay_head.net, rule.remote_mac, rule.source_mac);
    // Such a copy still bears the real destination. Wrong checksums keep the monitor's IP stack from acting on it.
    if (rule.has(abi::kDumpMacSend) && !needs_splitting(copy)) complement_checksums(copy);
    return output_packet(copy, nullptr) ? kSent : kTransmitFailed;
}

void ipdump_send(MirrorRule& rule, const nf_ifh& packet) {
    if (const SendResult result = ipdump_forward_packet(packet, rule); result == kSent) {
        ++rule.copies;
    } else {
        gwk_printk(" -ipdump_send: err=%d\n", result);
    }
}

void show_rules(gwk_report* report) {
    const kernel::PacketLock lock;
    for (const MirrorRule& rule : _ipdump_head) {
        const abi::DumpSelector& selector = rule.selector;
        gwk_report_printf(report, " [protocol=%s]\n\r", selector.protocol == kProtocolTcp ? "tcp" : "udp");
        gwk_report_printf(report, "   mode:");
        for (const ModeWord& word : kModeWords) {
            if (rule.has(word.bit)) gwk_report_printf(report, "%s", word.text);
        }
        gwk_report_printf(report, "\n\r");
        gwk_report_printf(report, "   ip=%s, port=%d..%d\n\r", _inet_htoa(selector.address).data(), selector.first_port,
                          selector.last_port);
        gwk_report_printf(report, "   remote=%s:%u, mac=%s\n\r", _inet_htoa(rule.remote.address).data(),
                          rule.remote.port, mac_text(rule.remote_mac).data());
        gwk_report_printf(report, "   dump count=%u\n\r", rule.copies);
    }
}

constexpr gwk_proc_operations kFile{show_rules, nullptr};

}  // namespace

bool ipdump_create() { return gwk_create_proc_file(kFileName, &kFile) == 0; }

void ipdump_destroy() {
    gwk_remove_proc_file(kFileName);
    const kernel::PacketLock lock;
    _ipdump_head.clear();
}

int add_mirror_rule(const abi::ipdump_req& request) {
    return add_mirror_rule_with_port({request.selector, request.remote_address, 0, request.remote_hardware});
}

int add_mirror_rule_with_port(const abi::ipdump2_req& request) {
    const abi::DumpSelector& selector = request.selector;
    if (!can_be_mirrored(selector.protocol)) return kBadProtocol;
    if ((selector.mode & (abi::kDumpBySource | abi::kDumpByDestination)) == 0) return kNoEndChosen;
    if (rule_covering(selector) != nullptr) return kRuleExists;
    auto* const rule = kernel::create<MirrorRule>();
    if (rule == nullptr) return kOutOfMemory;

    *rule = {
        .selector = selector,
        .remote = {request.remote_address, request.remote_port},
        .remote_mac = request.remote_hardware,
        .source_mac = device_mac(relay_head.net),
    };
    _ipdump_head.append(rule);
    return 0;
}

int delete_mirror_rules(const abi::ipdump_del_req& request) {
    if (!can_be_mirrored(request.protocol)) return kBadProtocol;
    if (request.mode != 0) return _ipdump_head.erase(rule_covering(request)) ? 0 : kNoSuchRule;

    _ipdump_head.erase_if([&request](const MirrorRule& rule) { return rule.selector.protocol == request.protocol; });
    return 0;
}

void apply_mirror_rules(const nf_ifh& packet, uint32_t point) {
    if (!packet.is_udp() && !packet.is_tcp()) return;

    MirrorRule* rule = ipdump_search(point | abi::kDumpBySource, packet.protocol, packet.source);
    if (rule == nullptr) rule = ipdump_search(point | abi::kDumpByDestination, packet.protocol, packet.destination);
    if (rule != nullptr) ipdump_send(*rule, packet);
}

}  // namespace gw::relay
