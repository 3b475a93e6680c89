/*
 * Reads Q.931 messages in place: the results view the mailbox or message bytes and are valid only
 * as long as those are. parse_received splits off the header, and the finders then search the
 * remaining IEs through find_element, each with its own test of the id. Absent, empty and
 * truncated elements all come back as an empty optional, so callers have one case to handle.
 */
#include "app/isdn/l3/message.h"

#include "app/isdn/l3/trace.h"

namespace gw::isdn::l3 {
namespace {

constexpr uint8_t kSingleOctetIe = 0x80;
constexpr uint8_t kLongestCallReference = 15;
constexpr uint8_t kCallStateMask = 0x3F;

// The one walk over a message's IEs: the contents of the first variable-length one whose id `wanted` accepts.
template <typename Predicate>
std::optional<Bytes> find_element(const Message& message, Predicate wanted) {
    ByteReader reader{message.ies};
    while (!reader.empty()) {
        const uint8_t id = reader.u8();
        // Such an element has no length octet. Reading one would take the next element's id as a
        // length and lose step.
        if ((id & kSingleOctetIe) != 0) continue;
        const Bytes contents = reader.bytes(reader.u8());
        // `wanted` is asked only about elements with contents, so an empty one does not count as
        // the first in L3_FindNextInfoElement.
        if (!contents.empty() && wanted(id)) return contents;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Received> parse_received(const ISDN_MAILBOX& mailbox) {
    ByteReader reader{mailbox.bytes()};
    const uint8_t discriminator = reader.u8();
    // Skips the length of the call reference, which L3_CheckCrValueInMsg judges later. For 08 01
    // 81 05 the reference is 1 with the flag set and the type is SETUP.
    reader.skip(1);
    const uint8_t call_reference = reader.u8();
    const auto type = static_cast<MessageType>(reader.u8());
    // One check after all four reads covers a message that ends anywhere in the header.
    if (!reader.ok() || discriminator != kProtocolDiscriminator) return std::nullopt;

    return Received{{type, reader.rest(), mailbox.tei},
                    mailbox.line,
                    static_cast<uint8_t>(call_reference & ~kCallReferenceFlag),
                    (call_reference & kCallReferenceFlag) != 0,
                    mailbox.bytes()};
}

bool L3_CheckCrValueInMsg(const Received& message) {
    // Needs a message from parse_received, which has made sure of at least four octets.
    const uint8_t length = message.octets[1];
    return length != 0 && length <= kLongestCallReference;
}

std::optional<Bytes> L3_FindInfoElement(const Message& message, InfoElement id) {
    auto found = find_element(message, [id](uint8_t candidate) { return candidate == raw(id); });
    if (!found) L3_Printf("I Don't Find Info %02hX\r\n", static_cast<unsigned short>(raw(id)));
    return found;
}

std::optional<Bytes> L3_FindNextInfoElement(const Message& message, InfoElement id) {
    int seen = 0;
    // The count rises only on a matching id, because && stops before it otherwise. The second
    // match is the one accepted.
    auto found = find_element(message, [&](uint8_t candidate) { return candidate == raw(id) && ++seen == 2; });
    if (!found) L3_Printf("I Don't Find Same Info %02hX\r\n", static_cast<unsigned short>(raw(id)));
    return found;
}

bool L3_FindInvalidIE(const Message& setup) {
    return find_element(setup, [](uint8_t id) { return id < raw(InfoElement::kBearerCapability); }) ||
           !L3_FindInfoElement(setup, InfoElement::kBearerCapability);
}

std::optional<Channel> find_channel(const Message& message) {
    const auto contents = L3_FindInfoElement(message, InfoElement::kChannelIdentification);
    if (!contents) return std::nullopt;
    // find_element returns no empty contents, so channel_in may read the last octet.
    return channel_in(*contents);
}

std::optional<CallState> find_call_state(const Message& message) {
    const auto contents = L3_FindInfoElement(message, InfoElement::kCallState);
    if (!contents) return std::nullopt;
    // The mask drops the two upper bits: 8A gives state 10.
    return static_cast<CallState>(contents->front() & kCallStateMask);
}

}  // namespace gw::isdn::l3
