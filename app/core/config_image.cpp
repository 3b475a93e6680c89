#include "app/core/config_image.h"

#include "app/core/text.h"

namespace gw::core {
namespace {

constexpr size_t kCrcSize = 2;
constexpr size_t kFileHeaderSize = 4;
constexpr size_t kRecordHeaderSize = 4;

// An add keeps this much free behind the last record: the terminator and three more zeros.
constexpr size_t kTailSize = 4;

constexpr std::array<uint16_t, 256> kCrcTable = [] {
    constexpr uint16_t kReflectedPolynomial = 0x8408;
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        unsigned crc = byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kReflectedPolynomial : 0);
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}();

// `length` counts the terminator, which must be the field's only NUL.
std::optional<std::string> read_text(ByteReader& in, size_t length) {
    const std::string_view field = as_text(in.bytes(length));
    if (field.size() < 2 || field.size() > kConfigMaxLength + 1 || field.find('\0') != field.size() - 1) {
        return std::nullopt;
    }
    return std::string{field.substr(0, length - 1)};
}

}  // namespace

uint16_t EccCrc16(uint16_t start, Bytes data) {
    uint16_t crc = start;
    for (const uint8_t byte : data) crc = (crc >> 8) ^ kCrcTable[(crc ^ byte) & 0xFF];
    return crc;
}

bool ConfigImage::crc_matches(Bytes file) {
    return file.size() == kConfigFileSize && load_le16(file.data()) == EccCrc16(0, file.subspan(kCrcSize));
}

std::optional<ConfigImage> ConfigImage::parse(Bytes file) {
    if (!crc_matches(file)) return std::nullopt;

    ByteReader in{file.subspan(kCrcSize)};
    ConfigImage image{in.le16()};
    if (image.generation < kFirstGeneration || image.generation > kLastGeneration) return std::nullopt;

    while (const uint8_t name_length = in.u8()) {
        const uint8_t value_length = in.u8();
        in.skip(2);
        auto name = read_text(in, name_length);
        auto value = read_text(in, value_length);
        if (!name || !value) return std::nullopt;
        image.records.push_back({std::move(*name), std::move(*value)});
    }
    if (!in.ok()) return std::nullopt;
    return image;
}

ConfigImage::File ConfigImage::serialise() const {
    File file;
    file.fill(0xFF);
    const MutableBytes covered = MutableBytes{file}.subspan(kCrcSize);

    ByteWriter out{covered};
    out.le16(generation);
    for (const Record& record : records) {
        out.u8(static_cast<uint8_t>(record.name.size() + 1)).u8(static_cast<uint8_t>(record.value.size() + 1)).le16(0);
        out.bytes(text_bytes(record.name)).u8(0).bytes(text_bytes(record.value)).u8(0);
    }
    out.u8(0).u8(0);

    store_le16(file.data(), EccCrc16(0, covered));
    return file;
}

bool ConfigImage::is_newer_than(const ConfigImage& other) const {
    if (generation == kFirstGeneration && other.generation == kLastGeneration) return true;
    if (generation == kLastGeneration && other.generation == kFirstGeneration) return false;
    return generation > other.generation;
}

size_t ConfigImage::record_bytes() const {
    size_t total = 0;
    for (const Record& record : records) total += kRecordHeaderSize + record.name.size() + record.value.size() + 2;
    return total;
}

bool ConfigImage::fits() const { return kFileHeaderSize + record_bytes() + kTailSize < kConfigFileSize; }

}  // namespace gw::core
