#include "app/isdn/l1l2/lapd/tei_message.h"

#include <algorithm>

#include "app/isdn/l1l2/lapd/transmit.h"

namespace gw::isdn {
namespace {

constexpr size_t kUiHeaderSize = 3;
constexpr uint8_t kLastIndicator = 0x01;

}  // namespace

std::optional<TeiMessage> parse_tei_message(Bytes frame) {
    ByteReader reader{frame};
    reader.skip(kUiHeaderSize);
    TeiMessage message{.entity = reader.u8(), .reference = reader.be16(), .type = TeiMessageType{reader.u8()}};
    const Bytes rest = reader.rest();
    message.tei = reader.u8() >> 1;
    if (!reader.ok()) return std::nullopt;

    const auto last = std::find_if(rest.begin(), rest.end() - 1, [](uint8_t ai) { return (ai & kLastIndicator) != 0; });
    message.indicators = {rest.begin(), last + 1};
    return message;
}

void send_tei_message(uint8_t line, TeiMessageType type, uint16_t reference, uint8_t tei) {
    std::array<uint8_t, 5> message{};
    ByteWriter{message}.u8(kManagementEntityId).be16(reference).u8(raw(type)).u8(tei << 1 | kLastIndicator);
    send_broadcast(line, kManagementSapi, message);
}

}  // namespace gw::isdn
