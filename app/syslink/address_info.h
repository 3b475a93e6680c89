// Where a packet goes, and the type-length-value elements in which that and the sub-control messages are written.
#pragma once

#include <optional>

#include "common/packet_headers.h"

namespace gw::syslink {

inline constexpr uint16_t PT_SIG_PORT = 5588;
inline constexpr uint16_t PT_MC_PORT = 6254;
inline constexpr uint32_t PT_MC_GROUP = ipv4(239, 20, 19, 50);

struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

// The offset and the value of the first element of a type. One that overruns the run, or whose value is not of the
// length given, is absent.
[[nodiscard]] std::optional<size_t> ptPktTxGetIEFieldIndex(Bytes elements, uint8_t type);
[[nodiscard]] std::optional<Bytes> ptPktTxGetIEFieldPtr(Bytes elements, uint8_t type);
[[nodiscard]] std::optional<ByteReader> find_element(Bytes elements, uint8_t type, size_t length);

inline constexpr uint8_t PT_ADDRINFO_IE_MAC = 1;
inline constexpr uint8_t PT_ADDRINFO_IE_IPADDR = 2;
inline constexpr uint8_t PT_ADDRINFO_IE_PORT = 7;

// The first part of a message to the transmit side: 10 bytes, or 18 with the MAC that makes the packet leave as a raw
// frame.
class PtAddrInfo {
public:
    explicit PtAddrInfo(Endpoint destination, const std::optional<MacAddress>& mac = std::nullopt);

    [[nodiscard]] Bytes bytes() const { return Bytes{elements_}.first(size_); }

private:
    std::array<uint8_t, 18> elements_{};
    size_t size_ = 0;
};

[[nodiscard]] PtAddrInfo ptPktTxMakeAddrInfoMC();

struct Destination {
    uint32_t address = 0;
    std::optional<uint16_t> port;
    std::optional<MacAddress> mac;
};

// None without the address element.
[[nodiscard]] std::optional<Destination> parse_address_info(Bytes elements);

}  // namespace gw::syslink
