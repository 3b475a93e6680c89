#include "app/dspctl/transport/records.h"

#include <algorithm>

#include "app/dspctl/log.h"

namespace gw::dspctl {
namespace {

using platform::CsmeCmdRecord;

constexpr size_t kFixedSize = MspCmdHeader::kFixedSize;
constexpr size_t kEndWordSize = 4;

struct Record {
    MspCmdHeader header;
    Bytes words;
};

void TETH_PrintCsmeMsg(const MspCmdHeader& header) {
    if (!core::log_enabled(kTransportLog, kTrace)) return;
    UT_VxLog(kTransportLog, kTrace, "Index:%02x Length:%02x\n", header.index, header.length);
    UT_VxLog(kTransportLog, kTrace, "cmdclass:%02x cmdtype:%02x\n", header.cmdclass, header.cmdtype);
    UT_VxLog(kTransportLog, kTrace, "fcode:%04x\n", header.function);
}

// Leaves the writer at the first word.
ByteWriter begin_record(CsmeCmdRecord& buffer, const MspCmdHeader& header, size_t word_count) {
    TETH_PrintCsmeMsg(header);
    buffer.fill(0);
    ByteWriter out{buffer};
    out.u8(header.index).u8(header.length).u8(header.cmdclass).u8(header.cmdtype).le16(header.function);
    out.le16(static_cast<uint16_t>(word_count));
    return out;
}

// The pad word travels with its command, since one command carries fields there.
void write_host_record(CsmeCmdRecord& buffer, const MspCmdHeader& header, Bytes rest_of_body) {
    const size_t padded = padded_length(header.length);
    const Bytes command = rest_of_body.first(std::min(padded, rest_of_body.size()));
    begin_record(buffer, header, (padded - kFixedSize) / 2).bytes(command.subspan(kFixedSize));
}

bool write_raw_record(CsmeCmdRecord& buffer, const MspCommandView& command) {
    MspCmdHeader header = command;
    header.length = 0;
    ByteReader in{command.bytes.subspan(kFixedSize)};
    ByteWriter out = begin_record(buffer, header, in.remaining() / 2);
    while (in.remaining() >= 2) out.le16(in.be16());
    return out.ok();
}

std::optional<Record> read_record(const CsmeCmdRecord& buffer) {
    ByteReader in{buffer};
    Record record;
    record.header.index = in.u8();
    record.header.length = in.u8();
    record.header.cmdclass = in.u8();
    record.header.cmdtype = in.u8();
    record.header.function = in.le16();
    record.words = in.bytes(size_t{in.le16()} * 2);
    if (!in.ok()) return std::nullopt;
    return record;
}

// Words beyond `size` are left out, and missing ones are zero.
void append_command(std::vector<uint8_t>& body, const Record& record, size_t size, bool host_layout) {
    body.resize(body.size() + size);
    ByteWriter out{MutableBytes{body}.last(size)};
    const MspCmdHeader& header = record.header;
    if (host_layout) {
        out.u8(header.length).u8(header.index).u8(header.cmdtype).u8(header.cmdclass);
    } else {
        out.u8(header.index).u8(header.length).u8(header.cmdclass).u8(header.cmdtype);
    }
    out.le16(header.function);
    copy_bytes(out.reserve(out.room()), record.words);
}

}  // namespace

size_t to_records(const GtlMsg& message, std::span<CsmeCmdRecord> records) {
    size_t count = 0;
    for (std::optional<GtlMsg> view = message; view; view = VCORE_GetNextMsg(*view)) {
        const auto command = first_command(*view);
        if (!command || count == records.size()) return 0;
        if (message.host_layout()) {
            write_host_record(records[count], *command, view->fifo);
        } else if (!write_raw_record(records[count], *command)) {
            return 0;
        }
        ++count;
    }
    return count;
}

bool from_boot_loader(const CsmeCmdRecord& first) {
    const auto record = read_record(first);
    return record && record->header.cmdclass == MSP_CLASS_BOOT;
}

std::optional<std::vector<uint8_t>> to_body(std::span<const CsmeCmdRecord> records, bool host_layout) {
    std::vector<uint8_t> body;
    for (const CsmeCmdRecord& buffer : records) {
        const auto record = read_record(buffer);
        if (!record) return std::nullopt;
        if (body.empty() && record->header.cmdclass == MSP_CLASS_BOOT) {
            append_command(body, *record, kFixedSize + record->words.size(), host_layout);
            break;
        }
        const uint8_t length = record->header.length;
        if (length < kFixedSize || length % 2 != 0) return std::nullopt;
        append_command(body, *record, padded_length(length), host_layout);
    }
    if (records.size() > 1) body.resize(body.size() + kEndWordSize);
    return body;
}

}  // namespace gw::dspctl
