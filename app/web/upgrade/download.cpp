#include "app/web/upgrade/download.h"

#include <fcntl.h>

#include <mutex>

#include "app/core/board.h"
#include "app/core/console/print.h"
#include "app/core/files.h"
#include "app/core/watchdog.h"
#include "app/web/image/files.h"
#include "app/web/image/packs.h"
#include "app/web/paths.h"
#include "app/web/upgrade/file_names.h"
#include "platform/clock.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr char kPromptPackPath[] = "/home/http/prompts.tmp";
constexpr size_t kLongestName = 121;

// Makes the flag and the watchdog change in one step.
std::mutex claim_mutex;

bool is_image_name(std::string_view name, std::string_view mask) {
    return _HttpFileNameCompare(name, mask) && name.size() <= kLongestName && stays_in_directory(name) &&
           name.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

DownloadClaim::DownloadClaim() {
    const std::lock_guard lock{claim_mutex};
    granted_ = !core::g_bDownloading.exchange(true);
    if (granted_) core::WatchdogDisable();
}

DownloadClaim::~DownloadClaim() {
    if (!granted_) return;
    const std::lock_guard lock{claim_mutex};
    core::WatchdogEnable();
    core::g_bDownloading = false;
}

DownloadFile::DownloadFile(std::string path) : path_(std::move(path)), file_(MergeFileOpen(path_, O_RDWR | O_CREAT)) {}

DownloadFile::~DownloadFile() { MergeFileRemove(path_); }

bool DownloadFile::write(size_t count) {
    if (!core::write_all(file_.get(), Bytes{held_}.first(count))) return false;
    held_.erase(held_.begin(), held_.begin() + static_cast<ptrdiff_t>(count));
    written_ += count;
    return true;
}

bool DownloadFile::finish() {
    const bool stored = write(held()) && ::fsync(file_.get()) == 0;
    platform::sleep(100us);
    file_.reset();
    return stored;
}

std::unique_ptr<Download> _DownloadInitialize(std::string_view name) {
    if (name.empty()) return nullptr;
    auto download = std::make_unique<Download>();
    if (!download->claim) return nullptr;

    const std::string mask = image_mask();
    const bool is_image = is_image_name(name, mask);
    mt_printf("Compared File Name [%d][%s][%s]\r\n", !is_image, std::string{name}.c_str(), mask.c_str());
    if (!is_image) return download;

    _HttpMaskFileDelete(mask);
    if (!download->file.emplace(join_path(kHomeDirectory, name)).is_open()) return nullptr;
    mt_printf("File Open Sucess for upgrading [%s]\r\n", download->file->path().c_str());
    return download;
}

std::unique_ptr<Download> _NormalFileDownloadInit() {
    auto download = std::make_unique<Download>();
    if (!download->claim || !download->file.emplace(kPromptPackPath).is_open()) return nullptr;
    mt_printf("Normal File Open Sucess for upgrading [%s]\r\n", kPromptPackPath);
    return download;
}

bool _DownloadProcessChunk(Download& download, Bytes piece, bool flush) {
    if (!download.file) return true;
    DownloadFile& file = *download.file;
    file.hold(piece);
    if (!flush && file.held() < DownloadFile::kBlockSize) return true;

    const size_t count = flush ? file.held() : DownloadFile::kBlockSize;
    if (!file.write(count)) return false;
    mt_printf("Download File [%zu] Write[%zu] \r\n", file.written(), count);
    return true;
}

InstallResult _DownloadTerminate(std::unique_ptr<Download> download) {
    return download->file ? _IsValidAppImage(*download->file) : InstallResult::kWrongName;
}

bool _NormalFileDownTerminate(std::unique_ptr<Download> download, uint32_t prompt_number) {
    return download->file->finish() && PMFPromptProcess(prompt_number, download->file->path());
}

InstallResult _IsValidAppImage(DownloadFile& file) {
    return file.finish() ? DeMergeFile(kPageDirectory, file.path(), true) : InstallResult::kFailed;
}

}  // namespace gw::web
