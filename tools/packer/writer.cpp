/*
 * Builds images and packs in memory and writes them out only once complete. For an image, each
 * item is checked, loaded and appended with its header to one string, which is then sealed with
 * length, signature and CRC, saved to a temporary file and copied to the output. For a pack, the
 * files of one directory are joined in name order behind a count. Helpers that fail return false,
 * so steps chain with && and ||.
 */
#include "tools/packer/writer.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace gw::packer {
namespace {

namespace fs = std::filesystem;
using web::EntryType;

constexpr size_t kEndMarkerSize = 100;

bool fail(const fs::path& path, const char* reason) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason);
    return false;
}

bool load(const fs::path& path, std::string& content) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error) return fail(path, error.message().c_str());
    // Sizes are stored in 32 bits, so 4294967295 bytes is the most a file may have.
    if (size > UINT32_MAX) return fail(path, "is too large");

    content.resize(size);
    return std::ifstream{path, std::ios::binary}.read(content.data(), std::ssize(content)) ||
           fail(path, "cannot be read");
}

bool discard(const fs::path& output) {
    std::error_code ignored;
    fs::remove(output, ignored);
    return false;
}

bool save(const fs::path& path, const std::string& content) {
    // The flush brings out write errors while the stream can still be tested; left to the
    // destructor, they would go unreported.
    return (std::ofstream{path, std::ios::binary} << content << std::flush) || fail(path, "cannot be written") ||
           discard(path);
}

void append(std::string& to, Bytes bytes) { to.append(bytes.begin(), bytes.end()); }

void put_padded(ByteWriter& out, std::string_view text, size_t size) {
    copy_bytes(out.reserve(size), text_bytes(text));
}

// RFC 1952 section 2.3: a stream begins with 1F 8B and ends with the unpacked length.
std::optional<uint32_t> unpacked_length(Bytes stream) {
    constexpr size_t kShortestStream = 18;
    if (stream.size() < kShortestStream || load_be16(stream.data()) != 0x1F8B) return std::nullopt;
    return load_le32(stream.last(4).data());
}

std::string installed_name(const MergeItem& item) {
    if (item.type != EntryType::kConfiguration && item.type != EntryType::kModule) return {};
    // Only the last extension goes: net.conf.gz becomes net.conf when marked gzip, and keeps its
    // full name when not.
    return item.gzip && item.path.extension() == ".gz" ? item.path.stem() : item.path.filename();
}

// What the board would refuse or lose.
const char* objection_to(const MergeItem& item, size_t name_size) {
    const bool has_nodes = item.block_device.major_number != 0 || item.character_device.major_number != 0;
    const bool raw_flash = item.type == EntryType::kBootLoader || item.type == EntryType::kKernel;
    if (installed_name(item).size() > name_size) return "its name is too long for the entry";
    if (item.version.size() != web::kVersionSize) return "a version has four characters";
    if (has_nodes && (item.gzip || item.type != EntryType::kModule)) return "only a stored module has device nodes";
    if (raw_flash && item.gzip) return "a boot loader or a kernel cannot be a gzip entry";
    return nullptr;
}

void add_to_pack(std::string& pack, const std::string& name, const std::string& content) {
    std::array<uint8_t, 2 + web::kPackSizeField> record{};
    // The first number counts the size field along with the name: index.html, ten characters, is
    // recorded as 10 + kPackSizeField.
    ByteWriter{record}.be16(web::kPackSizeField + name.size()).be32(content.size());
    append(pack, record);
    pack += name + content;
}

}  // namespace

bool AddToMergeFile(std::string& entries, const MergeItem& item) {
    // After the name, a gzip entry carries its unpacked length and a stored module its two device
    // numbers, four bytes either way, so both have the short name field.
    const size_t name_size = item.gzip || item.type == EntryType::kModule ? web::kShortNameSize : web::kNameSize;
    if (const char* objection = objection_to(item, name_size)) return fail(item.path, objection);

    std::string data;
    if (!load(item.path, data)) return false;

    std::array<uint8_t, web::kEntryHeaderSize> header{};
    ByteWriter out{header};
    out.bytes(text_bytes(web::kEntryMarker)).be16(raw(item.type)).be16(item.gzip ? web::kGzipFlags : 0);
    out.bytes(text_bytes(item.version));
    put_padded(out, installed_name(item), name_size);
    if (item.gzip) {
        const auto length = unpacked_length(text_bytes(data));
        if (!length) return fail(item.path, "is no gzip file");
        out.be32(*length);
    } else if (item.type == EntryType::kModule) {
        for (const auto node : {item.block_device, item.character_device})
            out.u8(node.major_number).u8(node.minor_number);
    }
    out.be32(data.size());

    // Reached only when every check has passed, so a refused item leaves the entries as they were.
    append(entries, header);
    entries += data;
    return true;
}

std::string seal_image(const std::string& entries, uint16_t count, uint8_t revision, const SigningKey& key) {
    std::array<uint8_t, web::kHeaderSize> header{};
    ByteWriter out{header};
    out.bytes(text_bytes(web::kImageMagic)).fill(2).u8(revision).fill(5).be16(count).fill(6);
    // The order matters: the signature covers this length, and the CRC covers the body with the
    // signature in it. The CRC is therefore not yet part of out.written() when the trailer is
    // made.
    out.be32(entries.size() + web::kTrailerSize);

    const std::string body = entries + key.trailer(out.written(), text_bytes(entries));
    out.be32(crc32(0, text_bytes(body).data(), body.size()));
    return std::string{header.begin(), header.end()} + body;
}

bool MergeFile(const MergeList& list, const SigningKey& key, const fs::path& directory) {
    if (list.items.size() > MergeList::kMostItems) return fail(list.output, "too many entries") || discard(list.output);

    std::string entries;
    for (const MergeItem& item : list.items) {
        if (!AddToMergeFile(entries, item)) return discard(list.output);
    }
    const fs::path temporary = directory / "MergeTemp.dat";
    // The discards run only after a failure and return false themselves. They also remove an
    // output left by an earlier run, so a stale image cannot pass for the new one.
    return (save(temporary, seal_image(entries, list.items.size(), list.revision, key)) &&
            MergeFileCopy(temporary, list.output, true)) ||
           discard(temporary) || discard(list.output);
}

bool MakeHtmlMergeFile(const fs::path& directory, const fs::path& output, PackKind kind) {
    std::error_code error;
    // Sorted, so the pack does not depend on the order in which the file system lists the names.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator{directory, error}) {
        if (entry.is_regular_file()) names.insert(entry.path().filename());
    }
    if (error) return fail(directory, error.message().c_str());

    const std::string marker_name{kind == PackKind::kPages ? web::kPagesEndMarker : web::kPromptsEndMarker};
    std::string marker = kind == PackKind::kPages ? "QVK1X ____" : "QVK2Y ____";
    marker.resize(kEndMarkerSize);
    // Erasing the name keeps the directory's own marker from being packed twice; its content
    // replaces the made one, whatever its length.
    if (names.erase(marker_name) != 0 && !load(directory / marker_name, marker)) return false;
    // The marker is counted too: 65534 files make 65535 entries, the most that 16 bits hold.
    if (names.size() >= UINT16_MAX) return fail(directory, "holds too many files");

    std::array<uint8_t, 2> count{};
    store_be16(count.data(), names.size() + 1);
    std::string pack{count.begin(), count.end()};
    for (const std::string& name : names) {
        std::string content;
        if (!load(directory / name, content)) return false;
        add_to_pack(pack, name, content);
    }
    add_to_pack(pack, marker_name, marker);
    return save(output, pack);
}

bool MergeFileCopy(const fs::path& source, const fs::path& destination, bool delete_source) {
    std::error_code error;
    fs::copy_file(source, destination, fs::copy_options::overwrite_existing, error);
    // The source goes only after a good copy. A failed removal also counts as a failure, and
    // MergeFile then discards the output just written.
    if (!error && delete_source) fs::remove(source, error);
    return !error || fail(destination, error.message().c_str());
}

}  // namespace gw::packer
