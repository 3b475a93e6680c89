#include "app/syslink/address_info.h"

namespace gw::syslink {

std::optional<size_t> ptPktTxGetIEFieldIndex(Bytes elements, uint8_t type) {
    constexpr size_t kShortestFollower = 3;

    ByteReader in{elements};
    do {
        const size_t index = elements.size() - in.remaining();
        const uint8_t found = in.u8();
        in.skip(in.u8());
        if (in.ok() && found == type) return index;
    } while (in.remaining() >= kShortestFollower);
    return std::nullopt;
}

std::optional<Bytes> ptPktTxGetIEFieldPtr(Bytes elements, uint8_t type) {
    const auto index = ptPktTxGetIEFieldIndex(elements, type);
    if (!index) return std::nullopt;
    ByteReader in{elements.subspan(*index + 1)};
    return in.bytes(in.u8());
}

std::optional<ByteReader> find_element(Bytes elements, uint8_t type, size_t length) {
    const auto value = ptPktTxGetIEFieldPtr(elements, type);
    if (!value || value->size() != length) return std::nullopt;
    return ByteReader{*value};
}

PtAddrInfo::PtAddrInfo(Endpoint destination, const std::optional<MacAddress>& mac) {
    ByteWriter out{elements_};
    out.u8(PT_ADDRINFO_IE_IPADDR).u8(4).le32(destination.address);
    out.u8(PT_ADDRINFO_IE_PORT).u8(2).le16(destination.port);
    if (mac) out.u8(PT_ADDRINFO_IE_MAC).u8(6).bytes(*mac);
    size_ = out.size();
}

PtAddrInfo ptPktTxMakeAddrInfoMC() { return PtAddrInfo{{PT_MC_GROUP, PT_MC_PORT}}; }

std::optional<Destination> parse_address_info(Bytes elements) {
    auto address = find_element(elements, PT_ADDRINFO_IE_IPADDR, 4);
    if (!address) return std::nullopt;

    Destination destination{address->le32()};
    if (auto port = find_element(elements, PT_ADDRINFO_IE_PORT, 2)) destination.port = port->le16();
    if (auto mac = find_element(elements, PT_ADDRINFO_IE_MAC, 6)) destination.mac = mac->array<6>();
    return destination;
}

}  // namespace gw::syslink
