#include "app/dspctl/message.h"

#include <algorithm>
#include <cassert>

#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

constexpr uint16_t kPhyRead = 0x9331;
constexpr uint16_t kSrtpKey = 0x8201;
constexpr size_t kMaxTracedWords = 100;

}  // namespace

std::vector<uint8_t> with_keys_masked(const GtlMsg& message) {
    std::vector<uint8_t> body(message.fifo.begin(), message.fifo.end());
    for_each_command(message, [&](const MspCommandView& command) {
        const Bytes secret = command.parameter_bytes();
        if (command.function != kSrtpKey || secret.empty()) return;
        std::fill_n(body.begin() + (secret.data() - message.fifo.data()), secret.size(), 0xFF);
    });
    return body;
}

std::optional<uint16_t> MspCommandView::parameter(size_t number) const {
    ByteReader in{parameter_bytes()};
    in.skip(2 * number);
    const uint16_t value = in.le16();
    if (!in.ok()) return std::nullopt;
    return value;
}

std::optional<MspCommandView> first_command(const GtlMsg& message) {
    ByteReader in{message.fifo};
    MspCmdHeader header{in.u8(), in.u8(), in.u8(), in.u8(), in.le16()};
    if (!in.ok()) return std::nullopt;

    if (!message.host_layout()) {
        std::swap(header.length, header.index);
        std::swap(header.cmdtype, header.cmdclass);
        return MspCommandView{header, message.fifo};
    }
    if (header.length < MspCmdHeader::kFixedSize || header.length > message.fifo.size()) return std::nullopt;
    return MspCommandView{header, message.fifo.first(header.length)};
}

std::optional<GtlMsg> VCORE_GetNextMsg(const GtlMsg& view) {
    const auto command = first_command(view);
    if (!command) return std::nullopt;

    ByteReader in{view.fifo};
    in.skip(padded_length(command->bytes.size()));
    GtlMsg next = view;
    next.fifo = in.rest();
    if (!first_command(next)) return std::nullopt;
    return next;
}

MspCommand::MspCommand(uint8_t cmdclass, uint8_t cmdtype, uint16_t function,
                       std::initializer_list<uint16_t> parameters) {
    ByteWriter{bytes_}.u8(MspCmdHeader::kSize).u8(0).u8(cmdtype).u8(cmdclass).le16(function);
    words(parameters);
}

MutableBytes MspCommand::extend(size_t count) {
    const size_t length = bytes_[0];
    assert(length + count <= kMaxLength);
    count = std::min(count, kMaxLength - length);
    bytes_[0] = static_cast<uint8_t>(length + count);
    return MutableBytes{bytes_}.subspan(length, count);
}

MspCommand& MspCommand::word(uint16_t parameter) {
    ByteWriter{extend(sizeof parameter)}.le16(parameter);
    return *this;
}

MspCommand& MspCommand::words(std::span<const uint16_t> parameters) {
    for (const uint16_t parameter : parameters) word(parameter);
    return *this;
}

MspCommand& MspCommand::octets(Bytes data) {
    copy_bytes(extend(data.size() + data.size() % 2), data);
    return *this;
}

MspCommand& MspCommand::index(uint8_t index) {
    bytes_[1] = index;
    return *this;
}

MspCommand& MspCommand::pad_word(uint16_t value) {
    const size_t length = bytes_[0];
    ByteWriter{MutableBytes{bytes_}.subspan(length, padded_length(length) - length)}.le16(value);
    return *this;
}

void VCORE_DumpGTLMsg(const GtlMsg& message, TraceDirection direction) {
    if (!core::log_enabled(kCoreLog, kInfo)) return;
    if (const auto command = first_command(message); command && command->function == kPhyRead) return;

    UT_VxLog(kCoreLog, kInfo, direction == TraceDirection::kSent ? "TX :" : "RX :");
    UT_VxLog(kCoreLog, kInfo, "0x%04x,0x%04x,0x%04x\n", message.msg_id, message.param1, message.param2);
    UT_VxLog(kCoreLog, kInfo, "Fifo(%zu) ", message.fifo_size());

    const std::vector<uint8_t> body = with_keys_masked(message);
    ByteReader in{body};
    for (size_t count = 0; count < kMaxTracedWords && in.remaining() >= 2; ++count) {
        UT_VxLog(kCoreLog, kInfo, "0x%04x ", in.le16());
    }
    UT_VxLog(kCoreLog, kInfo, "\n");
}

}  // namespace gw::dspctl
