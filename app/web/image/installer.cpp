#include "app/web/image/installer.h"

#include <fcntl.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/web/image/flash.h"
#include "app/web/image/packs.h"
#include "app/web/image/signature.h"
#include "app/web/image/slots.h"
#include "app/web/paths.h"
#include "platform/clock.h"
#include "platform/device_nodes.h"

namespace gw::web {
namespace {

using core::mt_printf;
using namespace std::chrono_literals;

constexpr char kScriptPath[] = "/home/http/execute.sh";
constexpr char kArchivePath[] = "/execute.tar";
constexpr char kThirdPartyPath[] = "/home/http/thirdparty.rom";
constexpr char kSettingsPath[] = "/etc/gateway.conf";

// The last issue of each board that an image of revision 0 runs on.
constexpr std::pair<std::string_view, uint8_t> kLastEarlyIssue[] = {
    {"K1D", 4}, {"K2D", 2}, {"K1P", 2}, {"K1F", 2}, {"K1R", 2}, {"K1T", 2}, {"K1G", 2},
};

struct Installation {
    const std::string& directory;
    const std::string& path;
    Descriptor image;
    bool boot_loader_written = false;
    bool kernel_written = false;
};

bool suits_board_issue(const MergeHeader& header) {
    return header.revision != 0 || std::none_of(std::begin(kLastEarlyIssue), std::end(kLastEarlyIssue), [](auto row) {
               return row.first == core::FTP_ROM_FILENAME && core::g_oBoardIssue > row.second;
           });
}

bool is_intact(const Descriptor& image, const MergeHeader& header) {
    const FileCrc body = GetFileCRC32(image, kHeaderSize);
    if (body.crc == header.crc && body.length == header.body_length) return true;
    mt_printf("DeMerge:: Merged File CRC error CRC [%08x <> %08x] size [%" PRId64 " <> %u] \r\n", body.crc, header.crc,
              body.length, header.body_length);
    return false;
}

bool report_extraction(const std::string& path, bool extracted) {
    mt_printf("DeMerge:: Merged File [%s] extract %s \r\n", path.c_str(), extracted ? "success" : "error");
    return extracted;
}

bool install_named_file(const Descriptor& image, const EntryHeader& entry, std::string_view directory,
                        std::string_view name) {
    const std::string path = join_path(directory, name);
    const mode_t mode = path == kSettingsPath ? S_IRUSR | S_IWUSR : kInstalledMode;
    return report_extraction(path, stays_in_directory(name) && replace_from_merged_file(image, entry, path, mode));
}

void make_node(const std::string& path, platform::NodeKind kind, DeviceNumber number) {
    if (number.major_number == 0) return;
    MergeFileRemove(path);
    const bool made = platform::make_device_node(path, kind, number.major_number, number.minor_number);
    mt_printf("DeMerge:: Make %s Device [%s] %s\r\n", kind == platform::NodeKind::kBlock ? "Block" : "Character",
              path.c_str(), made ? "success" : "error ");
}

bool install_module(const Descriptor& image, const EntryHeader& entry) {
    if (!install_named_file(image, entry, kHomeDirectory, entry.name)) return false;

    const std::string stem = join_path("/dev", entry.name.substr(0, entry.name.find(".ko")));
    make_node(stem + "b", platform::NodeKind::kBlock, entry.block_device);
    make_node(stem + "c", platform::NodeKind::kCharacter, entry.character_device);
    return true;
}

// The board works without its pages, so a pack that cannot be unpacked does not fail the entry.
bool install_pages(const Installation& job, const EntryHeader& entry) {
    const std::string name = "QVK1X" + entry.version + ".rom";
    const std::string path = join_path(job.directory, name);
    if (!stays_in_directory(name) || !ExtractFromMergedFile(job.image, entry, path))
        return report_extraction(path, false);

    const bool unpacked = _HttpCommonHtmlProcess(path);
    mt_printf("DeMerge:: Merged File [%s] extract %s \r\n", path.c_str(), unpacked ? "success" : "fail");
    MergeFileRemove(path);
    return true;
}

// The file exists only while the command runs. Images rely on a command's status not counting.
bool use_once(const Descriptor& image, const EntryHeader& entry, const char* kind, const char* path,
              const std::string& command) {
    const bool written = ExtractFromMergedFile(image, entry, path);
    mt_printf("DeMerge:: %s [%s] Write %s  \r\n", kind, path, written ? "success" : "Fail!!!!");
    if (!written) return false;

    if (!command.empty() && std::system(command.c_str()) != 0) mt_printf("DeMerge:: [%s] failed \r\n", command.c_str());
    MergeFileRemove(path);
    return true;
}

bool refuse_firmware(const char* processor) {
    mt_printf("DeMerge:: Currently doesnot support %s upgrade \r\n", processor);
    return false;
}

bool note_flash_write(bool written, bool& any_written) {
    any_written = any_written || written;
    return written;
}

bool install_entry(Installation& job, const EntryHeader& entry) {
    const Descriptor& image = job.image;
    switch (entry.type) {
        case EntryType::kBootLoader:
            return note_flash_write(install_boot_loader(image, entry), job.boot_loader_written);
        case EntryType::kBootApplication: return install_named_file(image, entry, job.directory, "bootapp.rom");
        case EntryType::kDspFirmware: return refuse_firmware("MSP");
        case EntryType::kHostFirmware: return refuse_firmware("CSP");
        case EntryType::kPages: return install_pages(job, entry);
        case EntryType::kApplication: return install_application(image, entry);
        case EntryType::kConfiguration: return install_named_file(image, entry, "/etc", entry.name);
        case EntryType::kModule: return install_module(image, entry);
        case EntryType::kKernel: return note_flash_write(install_kernel(image, entry), job.kernel_written);
        case EntryType::kScript: return use_once(image, entry, "Shell Script", kScriptPath, kScriptPath);
        case EntryType::kArchive:
            return use_once(image, entry, "TAR", kArchivePath, core::format("tar -xvf %s", kArchivePath));
        case EntryType::kThirdParty:
            return use_once(image, entry, "TAR", kThirdPartyPath, "");  // no taker on this board
    }
    return true;  // a type of a later firmware
}

// An entry must lie, with its data, before `end`: nothing behind that is signed.
std::optional<EntryHeader> read_entry(const Installation& job, uint64_t offset, uint64_t end) {
    std::array<uint8_t, kEntryHeaderSize> bytes{};
    const bool read = MergeFileSeek(job.image, offset) && MergeFileRead(job.image, bytes) == bytes.size();
    EntryHeader entry = parse_entry_header(bytes);
    if (read && !entry.has_marker) {
        mt_printf("DeMerge:: Merged File [%d] MAGIC mismatch error \r\n", raw(entry.type));
        return std::nullopt;
    }
    if (!read || offset + kEntryHeaderSize + entry.length > end) {
        mt_printf("DeMerge:: Merged File [%s] Header read error \r\n", job.path.c_str());
        return std::nullopt;
    }
    return entry;
}

bool install_entries(Installation& job, uint16_t count, uint64_t end) {
    for (uint64_t offset = kHeaderSize; count > 0; --count) {
        const auto entry = read_entry(job, offset, end);
        if (!entry || !install_entry(job, *entry)) return false;
        offset += kEntryHeaderSize + entry->length;
        platform::sleep(10us);
    }
    return true;
}

InstallResult check_and_install(Installation& job) {
    std::array<uint8_t, kHeaderSize> bytes{};
    if (MergeFileRead(job.image, bytes) != bytes.size()) {
        mt_printf("DeMerge:: Merged File read error \r\n");
        return InstallResult::kFailed;
    }
    const MergeHeader header = parse_merge_header(bytes);
    if (!suits_board_issue(header)) {
        mt_printf("DeMerge:: mismatch g_oBoardIssue(%d) with Revision(%d)\r\n", core::g_oBoardIssue, header.revision);
        return InstallResult::kWrongBoardIssue;
    }

    const uint64_t size = uint64_t{kHeaderSize} + header.body_length;
    const bool installed = is_intact(job.image, header) && is_authentic(job.image, size) &&
                           install_entries(job, header.entries, size - kTrailerSize);
    return installed ? InstallResult::kInstalled : InstallResult::kFailed;
}

void set_memory_split(const Installation& job) {
    std::printf("DeMergeFile: update, boot=%d, kernel=%d\n\r", job.boot_loader_written, job.kernel_written);
    for (const char* name : {"CSP_sdram_base", "CSP_sdram_size"}) {
        if (core::setbootenv(name, "16") != 0) mt_printf("DeMerge:: %s could not be set \r\n", name);
    }
}

}  // namespace

InstallResult DeMergeFile(const std::string& directory, const std::string& path, bool delete_afterwards) {
    if (path.empty()) {
        mt_printf("DeMerge:: DeMergeFile() Arg error \r\n");
        return InstallResult::kFailed;
    }
    Installation job{directory, path, MergeFileOpen(path, O_RDONLY)};
    const InstallResult result = job.image ? check_and_install(job) : InstallResult::kFailed;

    if (delete_afterwards) MergeFileRemove(path);
    if (job.boot_loader_written || job.kernel_written) set_memory_split(job);
    return result;
}

}  // namespace gw::web
