/*
 * Builds, reads and names call-control messages. encode() and decode() treat elements as raw
 * octets and keep their order; the accessors of Message interpret contents only when asked, and
 * the builders at the end write the forms that those accessors read back.
 */
#include "sim/models/q931/message.h"

#include <algorithm>

namespace gw::sim::q931 {
namespace {

constexpr uint8_t kExtension = 0x80;
constexpr uint8_t kExclusive = 0x08;
constexpr uint8_t kAnyChannel = 0x03;

// Ids with the top bit set stand alone, with neither length nor contents, as kSendingComplete
// (0xA1) does.
bool is_single_octet(Id id) { return (raw(id) & 0x80) != 0; }

// What follows octet group 3, which ends with the octet whose extension bit is set.
Bytes behind_first_group(const Element* element) {
    if (element == nullptr) return {};
    ByteReader reader{element->contents};
    while (!reader.empty() && (reader.u8() & kExtension) == 0) {
    }
    return reader.rest();
}

std::string name_of(Type type) {
    switch (type) {
        case Type::kAlerting: return "ALERTING";
        case Type::kCallProceeding: return "CALL PROCEEDING";
        case Type::kSetup: return "SETUP";
        case Type::kConnect: return "CONNECT";
        case Type::kSetupAcknowledge: return "SETUP ACKNOWLEDGE";
        case Type::kConnectAcknowledge: return "CONNECT ACKNOWLEDGE";
        case Type::kDisconnect: return "DISCONNECT";
        case Type::kRelease: return "RELEASE";
        case Type::kReleaseComplete: return "RELEASE COMPLETE";
        case Type::kInformation: return "INFORMATION";
        case Type::kStatus: return "STATUS";
    }
    // decode() casts any octet to Type, so values outside the enumeration arrive here: 0x46 gives
    // "message type 70".
    return "message type " + std::to_string(raw(type));
}

}  // namespace

const Element* Message::find(Id id) const {
    const auto found = std::find_if(elements.begin(), elements.end(), [id](const Element& e) { return e.id == id; });
    return found == elements.end() ? nullptr : &*found;
}

std::optional<uint8_t> Message::cause() const {
    const Bytes value = behind_first_group(find(Id::kCause));
    if (value.empty()) return std::nullopt;
    // For cause 16 the contents are 0x80 0x90: the first octet ends its group, and 0x90 without
    // the extension bit is 16.
    return value.front() & ~kExtension;
}

std::optional<unsigned> Message::channel() const {
    const Element* const element = find(Id::kChannelIdentification);
    const unsigned selection = element == nullptr ? 0 : ByteReader{element->contents}.u8() & kAnyChannel;
    // Neither 0, also used for a missing element, nor 3, any channel, names one.
    if (selection != 1 && selection != 2) return std::nullopt;
    return selection;
}

std::string Message::digits() const {
    const Element* const keypad = find(Id::kKeypad);
    // A keypad element wins over a called number. Its contents are all text, whereas the called
    // number's digits stand behind the octet that called_number() puts first.
    const Bytes text = keypad != nullptr ? Bytes{keypad->contents} : behind_first_group(find(Id::kCalledNumber));
    return {text.begin(), text.end()};
}

Octets encode(const Message& message) {
    Octets octets{raw(message.type)};
    for (const Element& element : message.elements) {
        octets.push_back(raw(element.id));
        if (is_single_octet(element.id)) continue;
        // The length is one octet, so contents must not exceed 255 octets.
        octets.push_back(static_cast<uint8_t>(element.contents.size()));
        octets.insert(octets.end(), element.contents.begin(), element.contents.end());
    }
    return octets;
}

std::optional<Message> decode(Bytes octets) {
    ByteReader reader{octets};
    Message message{static_cast<Type>(reader.u8())};
    while (!reader.empty()) {
        const auto id = static_cast<Id>(reader.u8());
        const Bytes contents = is_single_octet(id) ? Bytes{} : reader.bytes(reader.u8());
        message.elements.push_back({id, {contents.begin(), contents.end()}});
    }
    // Checked once after the loop, which covers the type, the lengths and the contents alike.
    if (!reader.ok()) return std::nullopt;
    return message;
}

std::string describe(const Message& message) {
    std::string text = name_of(message.type);
    if (const auto b = message.channel()) text += ", B" + std::to_string(*b);
    if (const std::string digits = message.digits(); !digits.empty()) text += ", number " + digits;
    if (const auto value = message.cause()) text += ", cause " + std::to_string(*value);
    return text;
}

Element speech_bearer() { return {Id::kBearerCapability, {0x80, 0x90, 0xA3}}; }

Element cause(uint8_t value) { return {Id::kCause, {kExtension, static_cast<uint8_t>(kExtension | value)}}; }

Element channel(std::optional<unsigned> b) {
    // B1 gives 0x80 | 0x08 | 1 = 0x89; no channel gives 0x83.
    return {Id::kChannelIdentification, {static_cast<uint8_t>(kExtension | (b ? kExclusive | *b : kAnyChannel))}};
}

Element called_number(const std::string& digits) {
    Octets contents(1 + digits.size());
    ByteWriter{contents}.u8(0x81).bytes(text_bytes(digits));  // type unknown, ISDN numbering plan
    return {Id::kCalledNumber, contents};
}

}  // namespace gw::sim::q931
