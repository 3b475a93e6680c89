// The installer's file operations. The flash file system fails now and then under load, so they try again; and they
// work in pieces with pauses, so that a large image neither fills the memory nor starves the other threads.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/web/image/format.h"
#include "platform/descriptor.h"

namespace gw::web {

using platform::Descriptor;

inline constexpr mode_t kInstalledMode = ACCESSPERMS;

// With O_CREAT the file always starts empty. Either way it gets the mode.
[[nodiscard]] Descriptor MergeFileOpen(const std::string& path, int flags, mode_t mode = kInstalledMode);

// Fills the buffer, unless the file ends or keeps failing. Gives the count.
[[nodiscard]] size_t MergeFileRead(const Descriptor& file, MutableBytes buffer);
[[nodiscard]] bool MergeFileWrite(const Descriptor& file, Bytes data);
[[nodiscard]] bool MergeFileSeek(const Descriptor& file, uint64_t offset);

// A file that is not there is no failure.
void MergeFileRemove(const std::string& path);

// 0 for a directory that does not exist.
[[nodiscard]] uint64_t MergeGetDirFreeSize(const std::string& directory);

// Hands the next `length` bytes to `take`, and stops early when they end or it refuses one piece. Gives the count
// taken.
[[nodiscard]] uint64_t read_in_pieces(const Descriptor& file, uint64_t length, const std::function<bool(Bytes)>& take);

struct FileCrc {
    uint32_t crc = 0;
    int64_t length = -1;  // -1: the file could not be read to its end
};

// From `start` to the end of the file.
[[nodiscard]] FileCrc GetFileCRC32(const Descriptor& file, uint32_t start);

// Writes the entry's data, at which `image` stands, to a new file. A failure leaves no file. Where `image` stands
// afterwards is not defined.
[[nodiscard]] bool ExtractFromMergedFile(const Descriptor& image, const EntryHeader& entry, const std::string& path,
                                         mode_t mode = kInstalledMode);

// The same for a file that the board needs for its start: a failure or a power cut leaves the old one.
[[nodiscard]] bool replace_from_merged_file(const Descriptor& image, const EntryHeader& entry, const std::string& path,
                                            mode_t mode = kInstalledMode);

}  // namespace gw::web
