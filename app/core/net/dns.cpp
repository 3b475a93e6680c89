// A query for A records (RFC 1035).
#include <strings.h>

#include <atomic>
#include <string>

#include "app/core/clock.h"
#include "app/core/net/deadline.h"
#include "app/core/net/probes.h"
#include "app/core/text.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

constexpr uint16_t kDnsPort = 53;
constexpr size_t kLongestQuery = 512;
constexpr size_t kLongestLabel = 63;
constexpr size_t kLongestName = 255;
constexpr int kMostPointers = 64;

constexpr uint16_t kResponse = 0x8000;
constexpr uint16_t kRecursionDesired = 0x0100;
constexpr uint16_t kCodeMask = 0x000F;
constexpr uint8_t kPointerBits = 0xC0;

constexpr uint16_t kTypeAddress = 1;
constexpr uint16_t kTypeAlias = 5;
constexpr uint16_t kClassInternet = 1;

constexpr int kBadQuestion = -5;
constexpr int kBadAnswer = -7;

uint16_t dns_gettid() {
    static std::atomic<uint16_t> last;
    const uint16_t id = ++last;
    return id != 0 ? id : ++last;
}

bool dns_makequery(ByteWriter& out, uint16_t id, std::string_view name) {
    out.be16(id).be16(kRecursionDesired).be16(1).fill(6);
    for (bool more = true; more;) {
        const std::string_view label = name.substr(0, name.find('.'));
        if (label.empty() || label.size() > kLongestLabel) return false;
        out.u8(static_cast<uint8_t>(label.size())).bytes(text_bytes(label));
        more = label.size() < name.size();
        name.remove_prefix(label.size() + (more ? 1 : 0));
    }
    return out.u8(0).be16(kTypeAddress).be16(kClassInternet).ok();
}

// Reads a name, following its pointers (section 4.1.4). None for a bad one; one that is merely cut off fails `in`.
std::optional<std::string> dns_copy_name(Bytes message, ByteReader& in) {
    std::string name;
    ByteReader elsewhere{{}};
    ByteReader* at = &in;
    for (int pointers = 0; const uint8_t length = at->u8();) {
        if ((length & kPointerBits) == kPointerBits) {
            const size_t offset = (length & ~kPointerBits) << 8 | at->u8();
            if (++pointers > kMostPointers) return std::nullopt;
            elsewhere = ByteReader{message};
            elsewhere.skip(offset);
            at = &elsewhere;
            continue;
        }
        name.append(name.empty() ? "" : ".").append(as_text(at->bytes(length)));
        if (length > kLongestLabel || name.size() > kLongestName) return std::nullopt;
    }
    return name;
}

// Section 2.3.3.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int dns_parse_response(Bytes response, uint16_t id, std::string_view name, std::vector<DnsAddress>& results,
                       size_t max_results) {
    results.clear();
    ByteReader in{response};
    const uint16_t answered_id = in.be16();
    const uint16_t flags = in.be16();
    uint16_t questions = in.be16();
    uint16_t answers = in.be16();
    in.skip(4);
    if (!in.ok() || answered_id != id || (flags & kResponse) == 0) return 0;

    for (; questions > 0 && in.ok(); --questions) {
        const auto asked = dns_copy_name(response, in);
        if (!asked) return kBadQuestion;
        if (same_name(*asked, name) && (flags & kCodeMask) != 0) return kDnsNoSuchName;
        in.skip(4);
    }

    for (std::string current{name}; answers > 0 && results.size() < max_results; --answers) {
        const auto owner = dns_copy_name(response, in);
        if (!owner) return kBadAnswer;
        const uint16_t type = in.be16();
        const uint16_t record_class = in.be16();
        const uint32_t ttl = in.be32();
        ByteReader data{in.bytes(in.be16())};
        if (!in.ok()) break;
        if (!same_name(*owner, current)) continue;

        if (type == kTypeAddress && data.remaining() == 4) {
            results.push_back({ttl, data.be32()});
        } else if (type == kTypeAlias && record_class == kClassInternet) {
            const auto alias = dns_copy_name(response, data);
            if (!alias) return kBadAnswer;
            current = *alias;
        }
    }
    return static_cast<int>(results.size());
}

int dnsquery(uint32_t server, std::string_view name, bool send_only, uint32_t timeout_ms,
             std::vector<DnsAddress>& results, size_t max_results) {
    const platform::Descriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (!socket) return -1;

    if (name.ends_with('.')) name.remove_suffix(1);
    const uint16_t id = dns_gettid();
    std::array<uint8_t, kLongestQuery> query;
    ByteWriter out{query};
    if (!dns_makequery(out, id, name)) return -3;

    const sockaddr_in destination = set_sockaddr(server, kDnsPort);
    if (::sendto(socket.get(), query.data(), out.size(), 0, as_sockaddr(destination), sizeof destination) < 0)
        return -4;
    if (send_only) {
        msleep(1000);
        return 0;
    }

    std::array<uint8_t, 1500> response;
    for (const Deadline deadline{timeout_ms}; deadline.wait_readable(socket.get());) {
        sockaddr_in sender{};
        socklen_t sender_length = sizeof sender;
        const ssize_t length =
            ::recvfrom(socket.get(), response.data(), response.size(), 0, as_sockaddr(sender), &sender_length);
        if (length <= 0 || ntohl(sender.sin_addr.s_addr) != server) continue;

        const int result =
            dns_parse_response(Bytes{response}.first(static_cast<size_t>(length)), id, name, results, max_results);
        if (result != 0) return result;
    }
    return kDnsNoAnswer;
}

}  // namespace gw::core
