// The console's probes of the LAN, on eth0 or wan0. Each blocks its caller for its time-out at most.
#pragma once

#include <string_view>
#include <vector>

#include "app/core/net/interface.h"
#include "platform/clock.h"

namespace gw::core {

inline constexpr uint32_t kArpSendOnly = 1;
inline constexpr uint32_t kArpWait = 2;
inline constexpr uint32_t kArpNoProxy = 4;     // waits, for a reply whose sender MAC is its Ethernet source
inline constexpr uint32_t kArpOwnAddress = 8;  // asks even for the interface's own address

// 0; -1 no flag; -4 bad interface; -5 it cannot be opened; -6 not sent; -7 no answer.
[[nodiscard]] int gethwaddress(Interface interface, uint32_t target, MacAddress& mac, uint32_t flags,
                               uint32_t timeout_ms);
[[nodiscard]] int gethwaddressbysrc(Interface interface, uint32_t target, MacAddress& mac, uint32_t flags,
                                    uint32_t timeout_ms, uint32_t source);

// One echo. `strict` refuses proxy ARP and replies from another MAC. `time` (may be null) gets HALF the round trip.
// 0; -2 bad interface; -3 it cannot be opened; -4 the next hop does not answer ARP; -6 no reply.
[[nodiscard]] int ping(Interface interface, uint32_t target, uint32_t timeout_ms, bool strict,
                       platform::Duration* time);

// One IGMPv2 membership query. 0; -2 bad interface; -3 it cannot be opened; -5 not sent.
[[nodiscard]] int igmpquery(Interface interface, uint32_t destination, uint32_t group);

struct DnsAddress {
    uint32_t ttl = 0;
    uint32_t address = 0;
};

inline constexpr int kDnsNoSuchName = -6;
inline constexpr int kDnsNoAnswer = -100;

// The number of A records found; 0 after a send-only query; -1 no socket; -3 bad name; -4 not sent; -5 or -7 a bad
// name in the answer; or one of the two above.
[[nodiscard]] int dnsquery(uint32_t server, std::string_view name, bool send_only, uint32_t timeout_ms,
                           std::vector<DnsAddress>& results, size_t max_results);

// Judges one response as dnsquery() does; 0 when it is not the answer, or holds no address.
[[nodiscard]] int dns_parse_response(Bytes response, uint16_t id, std::string_view name,
                                     std::vector<DnsAddress>& results, size_t max_results);

}  // namespace gw::core
