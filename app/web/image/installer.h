// Installs a firmware image. It runs on the thread of the one download.
#pragma once

#include <cstdint>
#include <string>

namespace gw::web {

enum class InstallResult : int8_t {
    kWrongBoardIssue = -2,
    kWrongName = -1,  // a download that was never given to the installer
    kFailed = 0,
    kInstalled = 1,
};

// Nothing is written or run before board issue, CRC and signature have passed. After that, an entry that fails ends the
// work, and those before it stay installed. `directory` takes the boot application and, for a moment, the pack of
// pages.
[[nodiscard]] InstallResult DeMergeFile(const std::string& directory, const std::string& path, bool delete_afterwards);

}  // namespace gw::web
