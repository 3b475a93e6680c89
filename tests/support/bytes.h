// Bytes written by hand, as tests state their expectations.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

using Buffer = std::vector<uint8_t>;

// hex("12 21 0A0B") is the four bytes 0x12, 0x21, 0x0A and 0x0B. Blanks and colons are passed over.
inline Buffer hex(std::string_view text) {
    Buffer bytes;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == ' ' || text[at] == ':' || text[at] == '\n') {
            ++at;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoul(std::string{text.substr(at, 2)}, nullptr, 16)));
        at += 2;
    }
    return bytes;
}

// "12 21 0A 0B": comparing these makes a failure readable.
inline std::string to_hex(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

inline Buffer operator+(Buffer first, const Buffer& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace gw::test
