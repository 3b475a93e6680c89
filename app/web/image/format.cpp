#include "app/web/image/format.h"

#include "app/web/scanning.h"

namespace gw::web {
namespace {

std::string padded_text(Bytes field) { return std::string{up_to(core::as_text(field), '\0')}; }

}  // namespace

MergeHeader parse_merge_header(std::span<const uint8_t, kHeaderSize> bytes) {
    ByteReader in{bytes};
    MergeHeader header;
    in.skip(kImageMagic.size() + 2);
    header.revision = in.u8();
    in.skip(5);
    header.entries = in.be16();
    in.skip(6);
    header.body_length = in.be32();
    header.crc = in.be32();
    return header;
}

EntryHeader parse_entry_header(std::span<const uint8_t, kEntryHeaderSize> bytes) {
    ByteReader in{bytes};
    EntryHeader entry;
    entry.has_marker = core::as_text(in.bytes(kEntryMarker.size())) == kEntryMarker;
    entry.type = static_cast<EntryType>(in.be16());
    entry.gzip = in.be16() == kGzipFlags;
    entry.version = padded_text(in.bytes(kVersionSize));

    const bool short_name = entry.gzip || entry.type == EntryType::kModule;
    entry.name = padded_text(in.bytes(short_name ? kShortNameSize : kNameSize));
    if (entry.gzip) {
        entry.unpacked_length = in.be32();
    } else if (short_name) {
        entry.block_device = {in.u8(), in.u8()};
        entry.character_device = {in.u8(), in.u8()};
    }

    entry.length = in.be32();
    if (!entry.gzip) entry.unpacked_length = entry.length;
    return entry;
}

}  // namespace gw::web
