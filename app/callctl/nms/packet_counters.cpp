/*
 * Reads the traffic counters of the LAN interface from the kernel's table in /proc/net/dev.
 * parse_packet_counters() looks for the interface's line, and the small helpers each cut what they
 * have read off the front of the text, so they must be called in column order.
 */
#include <algorithm>
#include <charconv>
#include <cinttypes>

#include "app/callctl/log.h"
#include "app/callctl/nms/counters.h"
#include "app/core/files.h"
#include "app/core/text.h"

namespace gw::callctl {
namespace {

constexpr std::string_view kLanInterface = "eth0";

// On text that is all blanks the search gives npos, and the minimum then removes everything
// instead of running past the end.
void skip_blanks(std::string_view& text) { text.remove_prefix(std::min(text.find_first_not_of(' '), text.size())); }

// The interface that a line of the table is about: leading blanks skipped, the name ends at a colon or a blank. The
// line keeps what follows the colon.
std::string_view get_name(std::string_view& line) {
    skip_blanks(line);
    const std::string_view name = line.substr(0, line.find_first_of(": "));
    line.remove_prefix(name.size());
    skip_blanks(line);
    if (line.starts_with(':')) line.remove_prefix(1);
    return name;
}

// 0 when there is none.
uint64_t take_number(std::string_view& text) {
    skip_blanks(text);
    uint64_t number = 0;
    // Without a digit, from_chars() leaves the number at 0 and the text where it was. A number too
    // large for 64 bits also reads as 0, but its digits are consumed, so the later columns stay in
    // step.
    const char* end = std::from_chars(text.data(), text.data() + text.size(), number).ptr;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return number;
}

TrafficCounters take_direction(std::string_view& text) {
    TrafficCounters counters;
    counters.bytes = take_number(text);
    counters.packets = take_number(text);
    // Only the low 32 bits of a fault counter are kept.
    for (uint32_t& fault : counters.faults) fault = static_cast<uint32_t>(take_number(text));
    return counters;
}

void log_direction(const char* name, const TrafficCounters& counters) {
    // The columns after bytes and packets begin with errors and then drops, hence element 1.
    const uint32_t drops = counters.faults[1];
    log_always(" %s : %" PRIu64 " / %" PRIu64 " / %u\n", name, counters.packets, counters.bytes, drops);
}

}  // namespace

std::optional<PacketCounters> parse_packet_counters(std::string_view table) {
    while (!table.empty()) {
        std::string_view line = core::take_line(table);
        if (get_name(line) != kLanInterface) continue;
        // Braces fix the order of the two calls: the table has the receive columns first, then the
        // transmit columns. The second call starts where the first stopped, so the length of
        // `faults` has to match the columns of one direction.
        return PacketCounters{take_direction(line), take_direction(line)};
    }
    return std::nullopt;
}

std::optional<PacketCounters> getPacketStat() {
    // A file that cannot be read counts as an empty table and gives no counters. The text is a
    // temporary, which is enough because the result holds numbers and no views.
    const auto counters = parse_packet_counters(core::read_file("/proc/net/dev").value_or(""));
    if (counters) {
        log_direction("rx", counters->received);
        log_direction("tx", counters->transmitted);
    }
    return counters;
}

}  // namespace gw::callctl
