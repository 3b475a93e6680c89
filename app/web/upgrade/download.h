// The one download that a board takes at a time, be it by the web server, TFTP or FTP.
//
// Whoever opens a download owns it, so nobody else can feed it. Dropping it aborts it: the file is deleted and the
// board goes back to work.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/web/image/installer.h"
#include "common/bytes.h"
#include "platform/descriptor.h"

namespace gw::web {

// The right to download. While someone has it, g_bDownloading is set and the watchdog is off.
class DownloadClaim {
public:
    DownloadClaim();
    DownloadClaim(const DownloadClaim&) = delete;
    DownloadClaim& operator=(const DownloadClaim&) = delete;
    ~DownloadClaim();

    // False when another download was running.
    explicit operator bool() const { return granted_; }

private:
    bool granted_ = false;
};

// A file that is gathered in memory and written in large blocks, and that exists no longer than this object.
class DownloadFile {
public:
    static constexpr size_t kBlockSize = 64 << 10;

    explicit DownloadFile(std::string path);
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    ~DownloadFile();

    [[nodiscard]] bool is_open() const { return static_cast<bool>(file_); }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] size_t held() const { return held_.size(); }
    [[nodiscard]] size_t written() const { return written_; }

    void hold(Bytes piece) { held_.insert(held_.end(), piece.begin(), piece.end()); }

    // Writes the first `count` of the bytes held.
    [[nodiscard]] bool write(size_t count);

    // Writes the rest, syncs and closes.
    [[nodiscard]] bool finish();

private:
    std::string path_;
    platform::Descriptor file_;
    std::vector<uint8_t> held_;
    size_t written_ = 0;
};

struct Download {
    DownloadClaim claim;
    std::optional<DownloadFile> file;  // none for a name that is no image's: the bytes then go nowhere
};

// An image, as /home/NAME, and a pack of voice prompts. None while another download runs, or when the file cannot be
// made.
[[nodiscard]] std::unique_ptr<Download> _DownloadInitialize(std::string_view name);
[[nodiscard]] std::unique_ptr<Download> _NormalFileDownloadInit();

// Writes when a block is full, and all that is held when told to flush. False when a write failed.
[[nodiscard]] bool _DownloadProcessChunk(Download& download, Bytes piece, bool flush);

// Both install what came, and end the download.
[[nodiscard]] InstallResult _DownloadTerminate(std::unique_ptr<Download> download);
[[nodiscard]] bool _NormalFileDownTerminate(std::unique_ptr<Download> download, uint32_t prompt_number);

// Finishes the file and installs it.
[[nodiscard]] InstallResult _IsValidAppImage(DownloadFile& file);

}  // namespace gw::web
