/*
 * Turns GWLNK messages into octets and back, and builds and searches the IEs in their bodies. On
 * the wire a message is nine octets of header, with a fixed 2 between slot and code, and then the
 * body. The small writers nest through join() to make bodies.
 */
#include "sim/models/korb/gwlnk.h"

#include <algorithm>

namespace gw::sim::gwlnk {

std::optional<Octets> Message::ie(uint8_t id) const {
    for (ByteReader reader{body}; !reader.empty();) {
        const uint8_t found = reader.u8();
        // An id from 0x80 up stands alone, with neither length nor value.
        const Bytes value = found >= 0x80 ? Bytes{} : reader.bytes(reader.u8());
        if (found == id && reader.ok()) return Octets(value.begin(), value.end());
    }
    return std::nullopt;
}

Bytes Message::payload() const {
    constexpr uint8_t kSlotIe = 0x48;
    constexpr size_t kSlotIeSize = 4;
    const Octets tag = gwlnk::ie(0x60, be32(call_id));

    Bytes rest = body;
    if (rest.size() >= kSlotIeSize && rest[0] == kSlotIe) rest = rest.subspan(kSlotIeSize);
    // Compares from the end: for call id 0xC1D00001 the tag is 60 04 C1 D0 00 01.
    const bool tagged = rest.size() >= tag.size() && std::equal(tag.rbegin(), tag.rend(), rest.rbegin());
    return rest.first(rest.size() - (tagged ? tag.size() : 0));
}

Octets encode(const Message& message) {
    return join({be32(message.call_id),
                 {message.slot, 2, message.code},
                 be16(static_cast<uint16_t>(message.body.size())),
                 message.body});
}

std::optional<Message> decode(Bytes bytes) {
    ByteReader reader{bytes};
    Message message;
    message.call_id = reader.be32();
    message.slot = reader.u8();
    const uint8_t fixed = reader.u8();
    message.code = reader.u8();
    const uint16_t length = reader.be16();
    // The body must fill the rest exactly; one octet more or less and the message is refused.
    if (!reader.ok() || fixed != 2 || length != reader.remaining()) return std::nullopt;
    message.body.assign(reader.rest().begin(), reader.rest().end());
    return message;
}

// The length is a single octet, so a value may have at most 255.
Octets ie(uint8_t id, const Octets& value) { return join({{id, static_cast<uint8_t>(value.size())}, value}); }

Octets be16(uint16_t value) { return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}; }

Octets be32(uint32_t value) {
    return join({be16(static_cast<uint16_t>(value >> 16)), be16(static_cast<uint16_t>(value))});
}

Octets join(const std::vector<Octets>& parts) {
    Octets whole;
    for (const Octets& part : parts) whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

}  // namespace gw::sim::gwlnk
