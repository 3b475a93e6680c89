#include "app/lldp/trace.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "app/core/text.h"

namespace gw::lldp {

std::atomic<bool> lldptrace;
std::atomic<uint8_t> debug_level;

namespace {

constexpr size_t kLongestMessage = 2047;
constexpr std::string_view kClassLetters = "cstminex";
constexpr std::array<const char*, kTraceClasses> kPrefixes{"[CONFIG] ", "[STATE] ", "[TLV] ", "[MSAP] ",
                                                           "[INT] ",    "",         "[ALL] ", "[EXCESSIVE] "};

bool is_wanted(Trace level) { return lldptrace && (level == Trace::kNormal || (raw(level) & debug_level) != 0); }

uint8_t lowest_classes(unsigned count) { return static_cast<uint8_t>((1U << std::min(count, kTraceClasses)) - 1); }

char to_hex_char(unsigned value) { return "0123456789abcdef"[value & 0x0F]; }

void ufprintf(std::string_view text) {
    std::fwrite(text.data(), 1, std::min(text.size(), kLongestMessage), stdout);
    std::fflush(stdout);
}

}  // namespace

void debug_set_flags(unsigned count) { debug_level |= lowest_classes(count); }

void debug_reset_flags(unsigned count) { debug_level &= static_cast<uint8_t>(~lowest_classes(count)); }

void debug_alpha_set_flags(std::string_view letters) {
    uint8_t mask = 0;
    for (const char letter : letters) {
        if (letter == 'A') mask = lowest_classes(kTraceClasses);
        if (const size_t bit = kClassLetters.find(letter); bit != std::string_view::npos) mask |= 1U << bit;
    }
    debug_level = mask;
}

void debug_lldp_printf(Trace level, const char* format, ...) {
    if (!is_wanted(level)) return;
    va_list arguments;
    va_start(arguments, format);
    const std::string message = core::vformat(format, arguments);
    va_end(arguments);
    ufprintf(level == Trace::kNormal ? message : kPrefixes[std::countr_zero(raw(level))] + message);
}

void debug_hex_printf(Trace level, Bytes bytes) {
    if (is_wanted(level)) ufprintf(hex_text(bytes) + '\n');
}

void debug_hex_dump(Trace level, Bytes bytes) {
    constexpr size_t kPerLine = 16;
    if (!is_wanted(level)) return;

    debug_lldp_printf(Trace::kNormal, "[NORMAL] %s():%d >>> size = %zu\n", __func__, __LINE__, bytes.size());
    for (size_t offset = 0; offset < bytes.size(); offset += kPerLine) {
        const Bytes line = bytes.subspan(offset, std::min(kPerLine, bytes.size() - offset));
        std::string characters;
        for (const uint8_t byte : line) characters += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
        ufprintf(core::format("%03zx | %-48s| %-16s\n", offset, hex_text(line).c_str(), characters.c_str()));
    }
}

void debug_hex_strcat(std::string& text, Bytes bytes) {
    for (const uint8_t byte : bytes) text += {to_hex_char(byte >> 4), to_hex_char(byte), ' '};
}

std::string hex_text(Bytes bytes) {
    std::string text;
    debug_hex_strcat(text, bytes);
    return text;
}

std::string hex_digits(Bytes bytes) {
    std::string text = hex_text(bytes);
    std::erase(text, ' ');
    return text;
}

}  // namespace gw::lldp
