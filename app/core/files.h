// Whole files.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "common/bytes.h"

namespace gw::core {

// None when it cannot be opened or read; errno then tells why.
[[nodiscard]] std::optional<std::string> read_file(const std::string& path);

// All that is left to read of an open file.
[[nodiscard]] std::optional<std::string> read_all(int fd);

// Goes on after a short write.
[[nodiscard]] bool write_all(int fd, Bytes data);

// Writes `temporary`, syncs it and renames it over `path`, so that a power cut leaves the old file or the new one.
[[nodiscard]] bool replace_file(const std::string& path, const std::string& temporary, Bytes data, mode_t mode = 0644);

// For a kernel setting below /proc/sys.
[[nodiscard]] bool write_kernel_setting(const char* path, uint32_t value);

}  // namespace gw::core
