#include "kmod/netfwd/relay/monitor/ipblock.h"

#include "kmod/netfwd/relay/address_text.h"
#include "kmod/netfwd/relay/list.h"

namespace gw::relay {
namespace {

constexpr char kFileName[] = "relay_ipblock";

enum Refusal : int {
    kBadSources = -400,
    kBadPorts = -401,
    kRuleExists = -402,
    kNoSuchRule = -403,
    kOutOfMemory = -404
};

// Rules are made for these only.
constexpr uint8_t kKnownProtocols[] = {0, 1, 2, 4, 6, 8, 12, 17, 22, 41, 46, 47, 50, 51, 103, 108, 132, 255};

struct FilterRule {
    FilterRule* next = nullptr;
    uint8_t protocol = 0;
    abi::BlockRange range{};
    uint32_t hits = 0;

    [[nodiscard]] bool covers_port(uint16_t port) const {
        const bool ports_used = range.last_port != 0 && (protocol == kProtocolTcp || protocol == kProtocolUdp);
        return !ports_used || (port >= range.first_port && port <= range.last_port);
    }
    [[nodiscard]] bool covers_source(uint32_t address) const {
        return ((address ^ range.source_from) & range.netmask) == 0 && address >= range.source_from &&
               address <= range.source_to;
    }
};

using RulesByProtocol = std::array<List<FilterRule>, 256>;

struct Filter {
    bool allow_to_deny = false;
    RulesByProtocol deny{};
    RulesByProtocol allow{};
};

constinit Filter _ipblock;

RulesByProtocol& chosen_list(uint8_t list) { return list == abi::kDenyList ? _ipblock.deny : _ipblock.allow; }

bool is_targeted(uint8_t protocol, const abi::ipblock_rule_req& request) {
    return request.protocol == protocol || request.protocol == abi::kAllProtocols;
}

FilterRule* equal_rule(uint8_t protocol, const abi::ipblock_rule_req& request) {
    return chosen_list(request.list)[protocol].find(
        [&](const FilterRule& rule) { return rule.range == request.range; });
}

// Whether there is nothing to add, which is also so for an unknown protocol.
bool ipblock_check_rule(const abi::ipblock_rule_req& request) {
    for (const uint8_t protocol : kKnownProtocols) {
        if (is_targeted(protocol, request) && equal_rule(protocol, request) == nullptr) return false;
    }
    return true;
}

const FilterRule* ipblock_index(const RulesByProtocol& list, unsigned index) {
    for (const List<FilterRule>& rules : list) {
        if (index < rules.size()) return rules.at(index);
        index -= rules.size();
    }
    return nullptr;
}

// Counts the hit.
bool ipblock_search(const List<FilterRule>& rules, uint32_t source, uint16_t port) {
    FilterRule* const rule =
        rules.find([=](const FilterRule& at) { return at.covers_port(port) && at.covers_source(source); });
    if (rule != nullptr) ++rule->hits;
    return rule != nullptr;
}

bool ipblock_searchbyprotport(const List<FilterRule>& rules, uint16_t port) {
    return rules.find([port](const FilterRule& rule) { return rule.covers_port(port); }) != nullptr;
}

void show_rule(gwk_report* report, const FilterRule& rule) {
    const abi::BlockRange& range = rule.range;
    char number[4];
    char ports[16];
    char sources[36];
    gwk_snprintf(number, sizeof number, "%d", rule.protocol);
    gwk_snprintf(ports, sizeof ports, "%d..%d", range.first_port, range.last_port);
    gwk_snprintf(sources, sizeof sources, "%s..%s", _inet_htoa(range.source_from).data(),
                 _inet_htoa(range.source_to).data());

    const char* protocol = number;
    if (rule.protocol == kProtocolTcp) protocol = "tcp";
    if (rule.protocol == kProtocolUdp) protocol = "udp";
    gwk_report_printf(report, "%-5s%-13s%-33s%-16s%u\n\r", protocol, ports, sources, _inet_htoa(range.netmask).data(),
                      rule.hits);
}

void show_list(gwk_report* report, const char* name, const RulesByProtocol& list) {
    if (ipblock_index(list, 0) == nullptr) return;

    gwk_report_printf(report, "[%s]\n\r", name);
    gwk_report_printf(report, "prot target-port  source-ip                        netmask         hit-count\n\r");
    for (const List<FilterRule>& rules : list) {
        for (const FilterRule& rule : rules) show_rule(report, rule);
    }
}

void show_filter(gwk_report* report) {
    const kernel::PacketLock lock;
    gwk_report_printf(report, "order= %s\n\r", _ipblock.allow_to_deny ? "allow-to-deny" : "deny-to-allow");
    show_list(report, "DENY", _ipblock.deny);
    show_list(report, "ALLOW", _ipblock.allow);
}

constexpr gwk_proc_operations kFile{show_filter, nullptr};

}  // namespace

bool ipblock_create() {
    _ipblock.allow_to_deny = false;
    return gwk_create_proc_file(kFileName, &kFile) == 0;
}

void ipblock_destroy() {
    gwk_remove_proc_file(kFileName);
    const kernel::PacketLock lock;
    for (const uint8_t protocol : kKnownProtocols) {
        _ipblock.deny[protocol].clear();
        _ipblock.allow[protocol].clear();
    }
}

int ipblock_setconf(const uint32_t& order) {
    _ipblock.allow_to_deny = (order & abi::kOrderAllowToDeny) != 0;
    return 0;
}

int add_filter_rules(const abi::ipblock_rule_req& request) {
    const abi::BlockRange& range = request.range;
    if (range.source_from == 0 || range.source_to == 0 || range.netmask == 0) return kBadSources;
    if (((range.source_from ^ range.source_to) & range.netmask) != 0) return kBadSources;
    if (range.first_port > range.last_port) return kBadPorts;
    if (ipblock_check_rule(request)) return kRuleExists;

    for (const uint8_t protocol : kKnownProtocols) {
        if (!is_targeted(protocol, request)) continue;
        auto* const rule = kernel::create<FilterRule>();
        if (rule == nullptr) return kOutOfMemory;
        *rule = {.protocol = protocol, .range = range};
        chosen_list(request.list)[protocol].append(rule);
    }
    return 0;
}

int delete_filter_rules(const abi::ipblock_rule_req& request) {
    bool deleted = false;
    for (const uint8_t protocol : kKnownProtocols) {
        if (is_targeted(protocol, request))
            deleted |= chosen_list(request.list)[protocol].erase(equal_rule(protocol, request));
    }
    return deleted ? 0 : kNoSuchRule;
}

int get_filter_rule(abi::ipblock_get_req& record) {
    if (record.index < 0) {
        record.order = _ipblock.allow_to_deny ? abi::kOrderAllowToDeny : 0;
        return 0;
    }
    const FilterRule* const rule = ipblock_index(chosen_list(record.rule.list), record.index);
    if (rule == nullptr) return kNoSuchRule;

    record.rule = {.list = record.rule.list, .protocol = rule->protocol, .range = rule->range};
    record.hits = rule->hits;
    return 0;
}

bool ipblock_has_rules(uint8_t protocol) {
    return !_ipblock.deny[protocol].empty() || !_ipblock.allow[protocol].empty();
}

bool ipblock_proc_rx(const nf_ifh& packet) {
    const List<FilterRule>& allow = _ipblock.allow[packet.protocol];
    const uint16_t port = packet.destination.port;
    const bool denied = ipblock_search(_ipblock.deny[packet.protocol], packet.source.address, port);
    const bool allowed = ipblock_search(allow, packet.source.address, port);

    if (_ipblock.allow_to_deny) return denied;
    return !allowed && (denied || ipblock_searchbyprotport(allow, port));
}

}  // namespace gw::relay
