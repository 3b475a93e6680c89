// Looking at the text of requests, replies and file names.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/core/text.h"

namespace gw::web {

inline constexpr size_t kNowhere = std::string_view::npos;

[[nodiscard]] inline bool same_letter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

[[nodiscard]] inline size_t find_any_case(std::string_view text, std::string_view wanted) {
    const auto found = std::search(text.begin(), text.end(), wanted.begin(), wanted.end(), same_letter);
    return found == text.end() ? kNowhere : static_cast<size_t>(found - text.begin());
}

[[nodiscard]] inline bool starts_with_any_case(std::string_view text, std::string_view start) {
    return find_any_case(text.substr(0, start.size()), start) == 0;
}

// What stands behind the first `label`, in whatever case that is written.
[[nodiscard]] inline std::optional<std::string_view> text_behind(std::string_view text, std::string_view label) {
    const size_t at = find_any_case(text, label);
    if (at == kNowhere) return std::nullopt;
    return text.substr(at + label.size());
}

[[nodiscard]] inline std::string_view up_to(std::string_view text, char end) { return text.substr(0, text.find(end)); }

// The decimal number with which the text begins, after any blanks.
[[nodiscard]] inline std::optional<uint32_t> leading_number(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    return core::parse_number(text.substr(0, text.find_first_not_of("0123456789")));
}

}  // namespace gw::web
