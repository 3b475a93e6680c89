/*
 * Keeps a table of named proc files and lets the host process read and write them through the
 * operations registered for each. The mutex is not recursive, so an operation must not create,
 * remove, read or write a proc file itself.
 */
#include <cerrno>
#include <map>
#include <mutex>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/syscalls.h"

struct gwk_report {
    std::string text;
};

namespace {

// Held during a read or a write too, so that a file is not removed under its reader.
std::mutex mutex;
// The name is copied but the operations are not, so they must outlive the entry.
std::map<std::string, const gwk_proc_operations*, std::less<>> files;

}  // namespace

std::optional<std::string> gw::sim::kernel::read_proc(std::string_view name) {
    const std::lock_guard lock{mutex};
    const auto file = files.find(name);
    if (file == files.end()) return std::nullopt;

    const gwk_proc_operations& operations = *file->second;
    gwk_report report;
    if (operations.take == nullptr) {
        operations.show(&report);
    } else {
        std::array<char, 1024> block;
        // A `take` of 0 bytes ends the file, so the function must come to one.
        while (const size_t length = operations.take(block.data(), block.size()))
            report.text.append(block.data(), length);
    }
    return report.text;
}

int gw::sim::kernel::write_proc(std::string_view name, std::string_view text) {
    const std::lock_guard lock{mutex};
    const auto file = files.find(name);
    if (file == files.end()) return -ENOENT;
    if (file->second->write == nullptr) return -EACCES;

    // The text is a view without a sure end, so the copy supplies the closing zero. What exceeds
    // the limit is dropped, and the writer's result concerns the shortened text.
    const std::string copy{text.substr(0, GWK_PROC_WRITE_MAX)};
    return file->second->write(copy.c_str(), copy.size());
}

int gwk_create_proc_file(const char* name, const gwk_proc_operations* operations) {
    gw::sim::kernel::might_sleep(__func__);
    const std::lock_guard lock{mutex};
    // A name already taken keeps its first operations.
    return files.emplace(name, operations).second ? 0 : -EEXIST;
}

void gwk_remove_proc_file(const char* name) {
    gw::sim::kernel::might_sleep(__func__);
    const std::lock_guard lock{mutex};
    files.erase(name);
}

void gwk_report_printf(gwk_report* report, const char* format, ...) {
    std::array<char, 4096> text;
    va_list arguments;
    va_start(arguments, format);
    report->text.append(text.data(), gwk_vsnprintf(text.data(), text.size(), format, arguments));
    va_end(arguments);
}
