// The merge file, which is the board's firmware image, and the packs of files. docs/firmware-upgrade.md draws both.
//
// The installer reads them and tools/packer/ writes them. All numbers are big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/bytes.h"

namespace gw::web {

inline constexpr std::string_view kImageMagic = "OrvexROM";
inline constexpr size_t kHeaderSize = 32;

// The CRC, which is the header's last field, covers the signature, so the signature cannot cover it.
inline constexpr size_t kSignedHeaderSize = 28;

// The body ends in this marker and an Ed25519 signature of the SHA-512 digest of header and entries.
inline constexpr std::string_view kSignatureMarker = "SIG1";
inline constexpr size_t kSignatureSize = 64;
inline constexpr size_t kTrailerSize = kSignatureMarker.size() + kSignatureSize;

// In /etc/gateway.conf, as 64 hexadecimal digits.
inline constexpr std::string_view kPublicKeySetting = "image_public_key";

inline constexpr std::string_view kEntryMarker = "MZKQ";
inline constexpr size_t kEntryHeaderSize = 36;
inline constexpr uint16_t kGzipFlags = 1;
inline constexpr size_t kVersionSize = 4;
inline constexpr size_t kNameSize = 20;

// A gzip entry keeps its unpacked length in the rest of the name field, and a stored module its device numbers.
inline constexpr size_t kShortNameSize = 16;

enum class EntryType : uint16_t {
    kBootLoader = 0,
    kBootApplication = 1,
    kDspFirmware = 2,
    kHostFirmware = 3,
    kPages = 4,
    kApplication = 5,
    kConfiguration = 6,
    kModule = 7,
    kKernel = 8,
    kScript = 9,
    kArchive = 10,
    kThirdParty = 11,
};

struct MergeHeader {
    uint8_t revision = 0;  // 0: for the early board issues only
    uint16_t entries = 0;
    uint32_t body_length = 0;
    uint32_t crc = 0;
};

// Major number 0: no node.
struct DeviceNumber {
    uint8_t major_number = 0;
    uint8_t minor_number = 0;
};

struct EntryHeader {
    bool has_marker = false;
    EntryType type{};
    bool gzip = false;
    std::string version;
    std::string name;
    DeviceNumber block_device;
    DeviceNumber character_device;
    uint32_t length = 0;  // in the merge file
    uint32_t unpacked_length = 0;
};

[[nodiscard]] MergeHeader parse_merge_header(std::span<const uint8_t, kHeaderSize> bytes);
[[nodiscard]] EntryHeader parse_entry_header(std::span<const uint8_t, kEntryHeaderSize> bytes);

// A pack is a count, then for each file a record length, a size, a name and the bytes. The record length counts the
// size field and the name.
inline constexpr size_t kPackSizeField = 4;
inline constexpr size_t kLongestPackName = 255;

// The file that ends a pack.
inline constexpr std::string_view kPagesEndMarker = "zHtmlEnd.dat";
inline constexpr std::string_view kPromptsEndMarker = "prompt.ver";

}  // namespace gw::web
