// A commit writes the next generation over the file that is not in use, so a power cut at any point leaves one good
// file. A load takes the newer good file, and mends a bad one from it.
#include "app/core/config_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "app/core/config_image.h"
#include "app/core/console/print.h"
#include "app/core/files.h"
#include "app/core/text.h"
#include "platform/descriptor.h"

namespace gw::core {
namespace {

using platform::Descriptor;

constexpr std::array<const char*, 2> kPaths{"/home/config1", "/home/config2"};
constexpr uid_t kFileOwner = 501;

std::recursive_mutex g_mtxConfig;
std::optional<ConfigImage> g_pcfConfig;
bool g_bChanged = false;
std::optional<size_t> g_iWhichFpLoaded;  // index into kPaths; none after a load that failed

Descriptor open_for_writing(const char* path, int flags = 0) {
    return Descriptor{::open(path, O_WRONLY | O_CLOEXEC | flags, S_IRUSR | S_IWUSR)};
}

Descriptor open_for_reading(const char* path) { return Descriptor{::open(path, O_RDONLY | O_CLOEXEC)}; }

// 0 or a negative error number.
int write_and_sync(const Descriptor& file, Bytes content) {
    return file && write_all(file.get(), content) && ::fsync(file.get()) == 0 ? 0 : -errno;
}

// Leaves a file of the right size, or a placeholder that the next load finds bad and mends.
bool _ConfigCreateFile(const char* path) {
    if (struct stat status{}; ::stat(path, &status) == 0) {
        if (status.st_size == kConfigFileSize) return true;
        mt_printf("_ConfigCreateFile: remove file\n\r");
        ::unlink(path);
    }
    mt_printf("_ConfigCreateFile: create=%s\n\r", path);
    const Descriptor file = open_for_writing(path, O_CREAT | O_TRUNC);
    if (!file || !write_all(file.get(), text_bytes(std::string_view{"new_config\n"}))) return false;

    // A system without that user keeps the file as root's, which is as private.
    std::ignore = ::fchown(file.get(), kFileOwner, kFileOwner);
    return true;
}

// The file is truncated, since one that has grown beyond its size never reads as good.
void repair(size_t bad, const Descriptor& bad_file, size_t good, const Descriptor& good_file, Bytes good_content) {
    const Descriptor file = open_for_writing(kPaths[bad], O_TRUNC);
    if (!file) {
        mt_printf("recovery file open error!\n\r");
        return;
    }
    mt_printf("recovery config%zu(fd=%d) from config%zu(fd=%d)\n\r", bad + 1, bad_file.get(), good + 1,
              good_file.get());
    const int result = write_and_sync(file, good_content);
    mt_printf("recovery size=%d<-%zu\n\r", result == 0 ? static_cast<int>(good_content.size()) : result,
              good_content.size());
}

void write_empty_files() {
    mt_printf("**ConfigClearAll**\n");
    for (const char* path : kPaths) {
        const int result = write_and_sync(open_for_writing(path, O_CREAT | O_TRUNC), ConfigImage{}.serialise());
        if (result != 0) mt_printf("ConfigClearAll: %s, write error=%d\n\r", path, result);
    }
}

enum class Load : uint8_t { kDone, kCannotOpen, kNoValidFile };

Load load_newer_file() {
    g_pcfConfig.emplace();
    g_bChanged = false;
    g_iWhichFpLoaded.reset();

    std::array<Descriptor, 2> files;
    std::array<std::optional<std::string>, 2> contents;
    for (size_t file = 0; file < kPaths.size(); ++file) {
        files[file] = open_for_reading(kPaths[file]);
        // A file that has vanished is replaced at once, or its partner's settings would be out of reach.
        if (!files[file] && _ConfigCreateFile(kPaths[file])) files[file] = open_for_reading(kPaths[file]);
        if (files[file]) contents[file] = read_all(files[file].get());
    }
    if (!contents[0] || !contents[1]) {
        mt_printf("!! Unable to open config files\n");
        return Load::kCannotOpen;
    }

    const auto first = ConfigImage::parse(text_bytes(*contents[0]));
    const auto second = ConfigImage::parse(text_bytes(*contents[1]));
    if (!ConfigImage::crc_matches(text_bytes(*contents[0]))) mt_printf("file 1 fail!\n\r");
    if (!ConfigImage::crc_matches(text_bytes(*contents[1]))) mt_printf("file 2 fail!\n\r");
    if (!first && !second) return Load::kNoValidFile;

    const size_t newer = !first || (second && second->is_newer_than(*first)) ? 1 : 0;
    g_iWhichFpLoaded = newer;
    g_pcfConfig = newer == 0 ? first : second;
    if (!first || !second) repair(1 - newer, files[1 - newer], newer, files[newer], text_bytes(*contents[newer]));
    return Load::kDone;
}

// On failure the store holds no records.
bool _ConfigLoadFile() {
    const Load result = load_newer_file();
    if (result != Load::kNoValidFile) return result == Load::kDone;
    write_empty_files();
    return load_newer_file() == Load::kDone;
}

// Under the lock.
ConfigImage& image() {
    if (!g_pcfConfig) _ConfigLoadFile();
    return *g_pcfConfig;
}

// 0 or a negative error number.
int write_next_generation(ConfigImage& next, size_t target) {
    next.generation =
        next.generation == ConfigImage::kLastGeneration ? ConfigImage::kFirstGeneration : next.generation + 1;
    return write_and_sync(open_for_writing(kPaths[target], O_CREAT | O_TRUNC), next.serialise());
}

auto find_record(ConfigImage& in, std::string_view name) {
    return std::find_if(in.records.begin(), in.records.end(),
                        [name](const ConfigImage::Record& record) { return record.name == name; });
}

void _ConfigDeleteParam(ConfigImage& from, std::string_view name) {
    if (const auto record = find_record(from, name); record != from.records.end()) from.records.erase(record);
}

bool _ConfigAddParam(ConfigImage& to, std::string_view name, std::string_view value) {
    to.records.push_back({std::string{name}, std::string{value}});
    return to.fits();
}

ConfigStatus copy_out(std::string_view text, std::span<char> buffer) {
    if (text.size() + 1 >= buffer.size()) return ConfigStatus::kBufferTooSmall;
    copy_text(buffer, text);
    return ConfigStatus::kDone;
}

// Names and values are C strings in the file.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

void ConfigParamInit() {
    const std::lock_guard lock{g_mtxConfig};
    if (!_ConfigCreateFile(kPaths[0])) mt_printf("ConfigParamInit: ST1, open(1) fail!\n\r");
    if (!_ConfigCreateFile(kPaths[1])) mt_printf("ConfigParamInit: ST1, open(2) fail!\n\r");
    if (!_ConfigLoadFile()) mt_printf("!! Init, Unable to open config files");
}

std::optional<std::string> ConfigGetParam(std::string_view name) {
    const std::lock_guard lock{g_mtxConfig};
    const auto record = find_record(image(), name);
    if (record == image().records.end()) return std::nullopt;
    return record->value;
}

ConfigStatus ConfigGetParam(std::string_view name, std::span<char> value) {
    const auto stored = ConfigGetParam(name);
    return stored ? copy_out(*stored, value) : ConfigStatus::kNotFound;
}

bool config_equals(std::string_view name, std::string_view value) { return ConfigGetParam(name) == value; }

ConfigStatus ConfigSetParam(std::string_view name, std::string_view value) {
    name = up_to_nul(name);
    value = up_to_nul(value);
    if (name.size() > kConfigMaxLength || value.size() > kConfigMaxLength) return ConfigStatus::kTooLong;
    if (name.empty()) return ConfigStatus::kNotFound;

    const std::lock_guard lock{g_mtxConfig};
    if (ConfigGetParam(name).value_or("") == value) return ConfigStatus::kDone;

    ConfigImage changed = image();
    _ConfigDeleteParam(changed, name);
    if (!value.empty() && !_ConfigAddParam(changed, name, value)) return ConfigStatus::kFull;
    g_pcfConfig = std::move(changed);
    g_bChanged = true;
    return ConfigStatus::kDone;
}

int ConfigCommit() {
    const std::lock_guard lock{g_mtxConfig};
    if (!g_bChanged) return 0;

    // The empty image of a failed load must not replace settings that could not be read.
    int result = -EIO;
    std::optional<size_t> target;
    if (g_iWhichFpLoaded) target = 1 - *g_iWhichFpLoaded;
    if (target) result = write_next_generation(image(), *target);
    if (result != 0) mt_printf("-ConfigCommit: write error2=%d\n\r", result);
    const uint16_t written = image().generation;

    // Only the file that the next start will read tells whether the changes are durable.
    _ConfigLoadFile();
    if (result == 0 && (g_iWhichFpLoaded != target || image().generation != written)) {
        mt_printf("-ConfigCommit: config%zu does not read back\n\r", *target + 1);
        result = -EIO;
    }
    return result;
}

void config_set(std::string_view name, std::string_view value) {
    if (const ConfigStatus status = ConfigSetParam(name, value); status != ConfigStatus::kDone) {
        mt_printf("ConfigSetParam: %.*s not stored, status %d\n\r", static_cast<int>(name.size()), name.data(),
                  raw(status));
    }
}

// A failed commit has printed its own message.
void config_commit() { std::ignore = ConfigCommit(); }

ConfigStatus ConfigGetParamName(uint32_t index, std::span<char> name) {
    const std::lock_guard lock{g_mtxConfig};
    if (index == 0 || index > image().records.size()) return ConfigStatus::kNotFound;
    return copy_out(image().records[index - 1].name, name);
}

ConfigUsage ConfigGetInfo() {
    const std::lock_guard lock{g_mtxConfig};
    return {kConfigFileSize, static_cast<uint32_t>(image().record_bytes())};
}

void ConfigClearAll() {
    const std::lock_guard lock{g_mtxConfig};
    write_empty_files();
    _ConfigLoadFile();
}

int configTestFuncWrite(int file, int offset, Bytes data) {
    const auto damage = [&]() -> int {
        const Descriptor target = open_for_writing(kPaths[file == 0 ? 0 : 1]);
        if (!target) return -1;
        if (offset == -1) {
            const std::vector<uint8_t> ones(kConfigFileSize, 0xFF);
            return write_all(target.get(), ones) ? static_cast<int>(kConfigFileSize) : -ESRCH;
        }
        if (offset < 0 || offset >= static_cast<int>(kConfigFileSize) || data.empty()) return -ENETDOWN;
        if (::lseek(target.get(), 0, SEEK_END) != kConfigFileSize) return -EINTR;
        const ssize_t count =
            ::pwrite(target.get(), data.data(), std::min(data.size(), kConfigFileSize - offset), offset);
        return count < 0 ? -EIO : static_cast<int>(count);
    };

    const std::lock_guard lock{g_mtxConfig};
    const int result = damage();
    mt_printf("configTestFuncWrite, return=%d\n", result);
    return result;
}

}  // namespace gw::core
