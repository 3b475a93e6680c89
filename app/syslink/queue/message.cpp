#include "app/syslink/queue/message.h"

#include <bit>

namespace gw::syslink {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr size_t kHeader = ptMsgQGetHeaderLength();

ByteWriter parameter_writer(PtMsgQBuffer& message) { return ByteWriter{MutableBytes{message}.subspan(kHeader)}; }

size_t message_length(const ByteWriter& out) { return out.ok() ? kHeader + out.size() : 0; }

void write_counted(ByteWriter& out, Bytes part) { out.le16(0).le16(static_cast<uint16_t>(part.size())).bytes(part); }

Bytes read_counted(ByteReader& in) {
    in.skip(2);
    return in.bytes(in.le16());
}

// Runs `read` over the parameters that the header announces.
template <typename Read>
auto parse(Bytes message, Read read) -> std::optional<std::invoke_result_t<Read, ByteReader&>> {
    const auto header = ptMsgQReadHeaderAll(message);
    if (!header) return std::nullopt;
    ByteReader in{message.subspan(kHeader, header->ParamLen)};
    const auto form = read(in);
    if (!in.ok()) return std::nullopt;
    return form;
}

Bytes keep(Bytes message, PtMsgQBuffer& storage) { return Bytes{storage}.first(copy_bytes(storage, message)); }

}  // namespace

bool ptMsgQWriteHeaderSenderID(PtMsgQBuffer& message, uint8_t sender) {
    if (sender >= kQueueObjects) return false;
    message[0] = sender;
    return true;
}

void ptMsgQWriteHeaderMessage(PtMsgQBuffer& message, PtMessage code) { message[1] = raw(code); }

bool ptMsgQWriteHeaderParamLen(PtMsgQBuffer& message, size_t length) {
    if (length > message.size() - kHeader) return false;
    store_be16(&message[2], static_cast<uint16_t>(length));
    return true;
}

bool ptMsgQWriteHeaderAll(PtMsgQBuffer& message, uint8_t sender, PtMessage code, size_t length) {
    ptMsgQWriteHeaderMessage(message, code);
    return ptMsgQWriteHeaderSenderID(message, sender) && ptMsgQWriteHeaderParamLen(message, length);
}

size_t ptMsgQWriteParamPart(PtMsgQBuffer& message, size_t offset, Bytes part) {
    if (offset < kHeader || offset > message.size() || part.size() > message.size() - offset) return 0;
    return offset + copy_bytes(MutableBytes{message}.subspan(offset), part);
}

size_t ptMsgQWriteParamType0(PtMsgQBuffer& message, const PtMsgQParamType0& param) {
    return ptMsgQWriteParamPart(message, kHeader, param.data);
}

size_t ptMsgQWriteParamType1(PtMsgQBuffer& message, const PtMsgQParamType1& param) {
    return message_length(parameter_writer(message).le32(param.SubMsg).bytes(param.data));
}

size_t ptMsgQWriteParamType2(PtMsgQBuffer& message, const PtMsgQParamType2& param) {
    return message_length(parameter_writer(message).le32(param.SubMsg).le32(param.Value1).le32(param.Value2));
}

size_t ptMsgQWriteParamType3(PtMsgQBuffer& message, const PtMsgQParamType3& param) {
    ByteWriter out = parameter_writer(message);
    out.le32(param.SubMsg);
    write_counted(out, param.part1);
    write_counted(out, param.part2);
    return message_length(out);
}

size_t ptMsgQWriteParamType4(PtMsgQBuffer& message, const PtMsgQParamType4& param) {
    ByteWriter out = parameter_writer(message);
    out.le32(param.SubMsg).le32(param.Value);
    write_counted(out, param.data);
    return message_length(out);
}

std::optional<PtMsgQHeader> ptMsgQReadHeaderAll(Bytes message) {
    ByteReader in{message};
    const PtMsgQHeader header{in.u8(), PtMessage{in.u8()}, in.be16()};
    if (!in.ok() || header.ParamLen > in.remaining()) return std::nullopt;
    return header;
}

std::optional<uint32_t> ptMsgQReadParamSubMsg(Bytes message) {
    return parse(message, [](ByteReader& in) { return in.le32(); });
}

std::optional<PtMsgQParamType0> ptMsgQGetParamType0(Bytes message) {
    return parse(message, [](ByteReader& in) { return PtMsgQParamType0{in.rest()}; });
}

std::optional<PtMsgQParamType1> ptMsgQGetParamType1(Bytes message) {
    return parse(message, [](ByteReader& in) { return PtMsgQParamType1{in.le32(), in.rest()}; });
}

std::optional<PtMsgQParamType2> ptMsgQGetParamType2(Bytes message) {
    return parse(message, [](ByteReader& in) { return PtMsgQParamType2{in.le32(), in.le32(), in.le32()}; });
}

std::optional<PtMsgQParamType3> ptMsgQGetParamType3(Bytes message) {
    return parse(message, [](ByteReader& in) {
        return PtMsgQParamType3{in.le32(), read_counted(in), read_counted(in)};
    });
}

std::optional<PtMsgQParamType4> ptMsgQGetParamType4(Bytes message) {
    return parse(message, [](ByteReader& in) { return PtMsgQParamType4{in.le32(), in.le32(), read_counted(in)}; });
}

std::optional<PtMsgQParamType0> ptMsgQReadParamType0(Bytes message, PtMsgQBuffer& storage) {
    return ptMsgQGetParamType0(keep(message, storage));
}

std::optional<PtMsgQParamType1> ptMsgQReadParamType1(Bytes message, PtMsgQBuffer& storage) {
    return ptMsgQGetParamType1(keep(message, storage));
}

std::optional<PtMsgQParamType3> ptMsgQReadParamType3(Bytes message, PtMsgQBuffer& storage) {
    return ptMsgQGetParamType3(keep(message, storage));
}

std::optional<PtMsgQParamType4> ptMsgQReadParamType4(Bytes message, PtMsgQBuffer& storage) {
    return ptMsgQGetParamType4(keep(message, storage));
}

bool carries_gwlnk(Bytes message) {
    const auto header = ptMsgQReadHeaderAll(message);
    const auto sub = ptMsgQReadParamSubMsg(message);
    if (!header || !sub) return false;

    switch (header->Message) {
        case PtMessage::GenCmd: return *sub == PT_SUBMSG_PPPP_CMD;
        case PtMessage::GenEvt: return *sub == PT_SUBMSG_PPPP_EVT_RX;
        case PtMessage::GenReq: return *sub == PT_SUBMSG_PPPP_REQ_RX;
        case PtMessage::GenRep: return *sub == PT_SUBMSG_PPPP_REP_RX;
        default: return *sub == PT_SUBMSG_RX_UC || *sub == PT_SUBMSG_RX_MC;
    }
}

}  // namespace gw::syslink
