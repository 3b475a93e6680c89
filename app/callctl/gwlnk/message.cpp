#include "app/callctl/gwlnk/message.h"

#include <algorithm>

#include "app/core/console/print.h"
#include "app/core/text.h"

namespace gw::callctl {
namespace {

constexpr uint8_t kFixedByte = 2;
constexpr size_t kMaxDumped = 511;

}  // namespace

std::optional<T_GWLNK_MSG> parse_gwlnk(Bytes bytes) {
    ByteReader reader{bytes};
    T_GWLNK_MSG message;
    message.call_id = reader.le32();
    message.slot = reader.u8();
    reader.skip(sizeof kFixedByte);
    message.code = reader.u8();
    message.body = reader.bytes(reader.be16());
    if (!reader.ok()) return std::nullopt;
    return message;
}

void write_gwlnk(ByteWriter& writer, const T_GWLNK_MSG& message) {
    writer.le32(message.call_id).u8(message.slot).u8(kFixedByte).u8(message.code);
    writer.be16(static_cast<uint16_t>(message.body.size())).bytes(message.body);
}

void print_gwlnk(Bytes message) {
    core::mt_printf("%s**\r\n", core::ConvertBufToHex(message.first(std::min(message.size(), kMaxDumped))).c_str());
}

}  // namespace gw::callctl
