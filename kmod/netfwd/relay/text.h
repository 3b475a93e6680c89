// Reading text. std::string_view::substr() can throw, so the module does without it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gw::relay {

// The text behind the first occurrence of `word`.
constexpr std::optional<std::string_view> text_after(std::string_view text, std::string_view word) {
    const size_t at = text.find(word);
    if (at == std::string_view::npos) return std::nullopt;
    text.remove_prefix(at + word.size());
    return text;
}

// The text up to the first of the characters `stops`, or all of it.
constexpr std::string_view text_before(std::string_view text, std::string_view stops) {
    for (const char stop : stops) {
        const size_t at = text.find(stop);
        if (at != std::string_view::npos) text.remove_suffix(text.size() - at);
    }
    return text;
}

// 0 when there is no digit; UINT32_MAX when the number is larger than that.
constexpr uint32_t leading_number(std::string_view text, uint32_t base = 10) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) text.remove_prefix(2);

    uint64_t value = 0;
    for (const char character : text) {
        const char letter = static_cast<char>(character | 0x20);
        uint32_t digit = base;
        if (character >= '0' && character <= '9') digit = character - '0';
        if (letter >= 'a' && letter <= 'f') digit = letter - 'a' + 10;
        if (digit >= base) break;
        value = value * base + digit;
        if (value > UINT32_MAX) return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace gw::relay
