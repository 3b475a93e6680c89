// A line that was typed, and its words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::maint {

inline constexpr size_t kMaxLine = 1600;
inline constexpr size_t kMaxWords = 20;

struct ParArgs {
    // With room for the longest line, so that a growing password leaves no copies behind.
    ParArgs() { line.reserve(kMaxLine); }
    explicit ParArgs(std::string_view text);

    [[nodiscard]] size_t argc() const { return argv.size(); }

    // Empty behind the last word.
    [[nodiscard]] std::string_view operator[](size_t index) const {
        return index < argv.size() ? std::string_view{argv[index]} : std::string_view{};
    }

    // Overwrites and empties both.
    void wipe();

    std::string line;
    std::vector<std::string> argv;
};

// Splits the line at white space. Returns false when there were more than kMaxWords, of which the first are kept.
bool par_parse(ParArgs& args);

// The words from number `first` on, with the separator between them.
[[nodiscard]] std::string join_words(const ParArgs& args, size_t first, std::string_view separator);

// What follows `text` in the first argument that holds it anywhere, and in the first that begins with it.
[[nodiscard]] std::optional<std::string_view> mnt_getargline(const ParArgs& args, std::string_view text);
[[nodiscard]] std::optional<std::string_view> find_option(const ParArgs& args, std::string_view text);

// The value of the digits with which the text begins; 0 without any.
[[nodiscard]] uint32_t leading_number(std::string_view text);

[[nodiscard]] constexpr char bt_tolower(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// The whole word must be hexadecimal, with or without "0x".
[[nodiscard]] std::optional<uint32_t> bt_hexatoi(std::string_view word);

// Two hexadecimal digits a byte, up to the first character that is none. Of an odd count, the first is a byte alone.
[[nodiscard]] std::vector<uint8_t> mnt_ConvertAsciiToHex(std::string_view text);

// Decimal, or hexadecimal behind "0x".
[[nodiscard]] std::optional<uint32_t> parse_value(std::string_view word);

}  // namespace gw::maint
