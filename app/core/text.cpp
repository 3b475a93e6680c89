#include "app/core/text.h"

#include <charconv>
#include <cstdio>

namespace gw::core {

std::string format(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::string text = vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

std::string vformat(const char* pattern, va_list arguments) {
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);

    std::string text(length > 0 ? length : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, arguments);
    return text;
}

void copy_text(std::span<char> to, std::string_view from) {
    if (!to.empty()) to[from.copy(to.data(), to.size() - 1)] = '\0';
}

std::string_view take_line(std::string_view& text) {
    const size_t end = text.find('\n');
    const std::string_view line = end == std::string_view::npos ? text : text.substr(0, end + 1);
    text.remove_prefix(line.size());
    return line;
}

std::optional<uint32_t> parse_number(std::string_view text, int base) {
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, base);
    if (result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return value;
}

std::optional<uint32_t> ipv4_inet_atoh(std::string_view text) {
    uint32_t address = 0;
    for (int dots_left = 3; dots_left >= 0; --dots_left) {
        const size_t end = dots_left > 0 ? text.find('.') : text.size();
        if (end == std::string_view::npos) return std::nullopt;
        const auto octet = parse_number(text.substr(0, end));
        if (!octet || *octet > UINT8_MAX) return std::nullopt;
        address = address << 8 | *octet;
        if (dots_left > 0) text.remove_prefix(end + 1);
    }
    return address;
}

std::string ipv4_inet_htoa(uint32_t address) {
    std::array<uint8_t, 4> octets{};
    store_be32(octets.data(), address);
    return format("%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
}

std::string mac_to_text(const MacAddress& mac) {
    return format("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

std::string ConvertBufToHex(Bytes bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : bytes) text.append({kDigits[byte >> 4], kDigits[byte & 0x0F]});
    return text;
}

}  // namespace gw::core
