// /fault_log.txt, to which the board's kernel appends a record when a process crashes. Records count from 0, the
// oldest first. The file is read afresh at each call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::core {

inline constexpr char kFaultLogPath[] = "/fault_log.txt";

// Every record with all its lines, bytes unchanged, with or without its stack dump; none when there is no file.
[[nodiscard]] std::optional<std::vector<std::string>> getfaultlog(bool with_dump);

// The same for a log's text.
[[nodiscard]] std::vector<std::string> flt_read(std::string_view log, bool with_dump);

// The eight characters of a record's program counter.
[[nodiscard]] std::optional<std::string> flt_getpc(std::string_view record);

void clear_fault_log();

// Keeps the newest `keep` records. 0 when it cut the log, the record count when it had no need to; -1 keep below 1;
// -2 no records; -3 the new log could not be written, and the old one stays.
int resizefaultlog(int keep);

// The line of /etc/_app.map for an address of eight hexadecimal digits: the line's length; -1 no map file; -2 no end
// line; -3 above the end of the program; -4 not found.
[[nodiscard]] int getsymbol(std::string_view address, std::string& line);

}  // namespace gw::core
