// Writes merge files and packs (app/web/image/format.h). A failure is told on standard error and leaves no output.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/web/image/format.h"
#include "tools/packer/signing_key.h"

namespace gw::packer {

// A configuration file or a module is installed under its base name, less a gzip file's ".gz".
struct MergeItem {
    std::filesystem::path path;
    web::EntryType type{};
    bool gzip = false;  // the file is a gzip stream, which the board unpacks
    std::string version = "____";
    web::DeviceNumber block_device;  // these two for a stored module
    web::DeviceNumber character_device;
};

struct MergeList {
    static constexpr size_t kMostItems = 50;

    std::filesystem::path output;
    uint8_t revision = 1;
    std::vector<MergeItem> items;
};

// The image is put together as MergeTemp.dat in `directory`.
[[nodiscard]] bool MergeFile(const MergeList& list, const SigningKey& key, const std::filesystem::path& directory = {});

// Appends the item's header and data to `entries`.
[[nodiscard]] bool AddToMergeFile(std::string& entries, const MergeItem& item);

// The whole file for `count` such entries.
[[nodiscard]] std::string seal_image(const std::string& entries, uint16_t count, uint8_t revision,
                                     const SigningKey& key);

enum class PackKind : uint8_t { kPages, kPrompts };

// Every regular file of the directory by name, and the end marker last: the directory's own, or else a new one.
[[nodiscard]] bool MakeHtmlMergeFile(const std::filesystem::path& directory, const std::filesystem::path& output,
                                     PackKind kind);

[[nodiscard]] bool MergeFileCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                                 bool delete_source);

}  // namespace gw::packer
