#include "app/core/fault_log.h"

#include <unistd.h>

#include <numeric>

#include "app/core/files.h"
#include "app/core/text.h"

namespace gw::core {
namespace {

constexpr char kTemporaryPath[] = "/_fault_log.txt";
constexpr char kMapPath[] = "/etc/_app.map";
constexpr size_t kAddressDigits = 8;

// Some writers end their lines with LF CR, which puts the CR at the front of the next line.
std::string_view without_return(std::string_view line) { return line.substr(line.starts_with('\r') ? 1 : 0); }

std::optional<uint32_t> leading_address(std::string_view line) {
    return parse_number(line.substr(0, kAddressDigits), 16);
}

// The map's last line gives the end of the program: "000a1b2c A _end".
std::optional<uint32_t> sym_getend(std::string_view map) {
    std::string_view last;
    while (!map.empty()) {
        if (const std::string_view line = take_line(map); line.size() > 2) last = line;
    }
    if (last.size() < kAddressDigits || !last.substr(kAddressDigits).starts_with(" A _end")) return std::nullopt;
    return leading_address(last);
}

// The line of the address, or else of the last one below it.
std::string_view sym_getsymbol(std::string_view map, uint32_t address) {
    std::string_view found;
    while (!map.empty()) {
        const std::string_view line = take_line(map);
        const auto start = leading_address(line);
        if (start > address) break;
        if (start) found = line.substr(0, line.find('\n'));
        if (start == address) break;
    }
    return found;
}

}  // namespace

std::vector<std::string> flt_read(std::string_view log, bool with_dump) {
    std::vector<std::string> records;
    bool in_dump = false;
    while (!log.empty()) {
        const std::string_view line = take_line(log);
        const std::string_view text = without_return(line);
        if (text.starts_with("=== Fault Time : ")) {
            records.emplace_back();
            in_dump = false;
        }
        if (text.starts_with("SP-dump Start:")) in_dump = true;
        if (!records.empty() && (with_dump || !in_dump)) records.back().append(line);
        if (text.starts_with("SP-dump End:")) in_dump = false;
    }
    return records;
}

std::optional<std::vector<std::string>> getfaultlog(bool with_dump) {
    const auto log = read_file(kFaultLogPath);
    if (!log) return std::nullopt;
    return flt_read(*log, with_dump);
}

std::optional<std::string> flt_getpc(std::string_view record) {
    constexpr std::string_view kLabel = "PC is at ";
    std::optional<std::string> counter;
    while (!record.empty()) {
        const std::string_view line = without_return(take_line(record));
        if (line.starts_with(kLabel)) counter = line.substr(kLabel.size(), kAddressDigits);
    }
    return counter;
}

void clear_fault_log() { ::unlink(kFaultLogPath); }

int resizefaultlog(int keep) {
    if (keep < 1) return -1;
    const auto records = getfaultlog(true);
    if (!records || records->empty()) return -2;
    if (records->size() <= static_cast<size_t>(keep)) return static_cast<int>(records->size());

    const std::string newest = std::accumulate(records->end() - keep, records->end(), std::string{});
    return replace_file(kFaultLogPath, kTemporaryPath, text_bytes(newest)) ? 0 : -3;
}

int getsymbol(std::string_view address, std::string& line) {
    const auto map = read_file(kMapPath);
    if (!map) return -1;
    const auto end = sym_getend(*map);
    if (!end) return -2;

    const auto wanted = leading_address(address);
    if (wanted > end) return -3;
    line = wanted ? sym_getsymbol(*map, *wanted) : "";
    return line.empty() ? -4 : static_cast<int>(line.size());
}

}  // namespace gw::core
