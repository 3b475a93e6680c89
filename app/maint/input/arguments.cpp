#include "app/maint/input/arguments.h"

#include <charconv>
#include <cstring>

#include "app/core/password.h"
#include "app/core/text.h"

namespace gw::maint {
namespace {

constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

bool has_hex_prefix(std::string_view word) { return word.starts_with("0x") || word.starts_with("0X"); }

}  // namespace

ParArgs::ParArgs(std::string_view text) : line(text) { par_parse(*this); }

void ParArgs::wipe() {
    core::wipe(line);
    for (std::string& word : argv) core::wipe(word);
    argv.clear();
}

bool par_parse(ParArgs& args) {
    args.argv.clear();
    args.argv.reserve(kMaxWords);
    const std::string_view line = args.line;
    for (size_t start = line.find_first_not_of(kWhiteSpace); start != std::string_view::npos;) {
        if (args.argc() == kMaxWords) return false;
        const size_t end = line.find_first_of(kWhiteSpace, start);
        args.argv.emplace_back(line.substr(start, end - start));
        start = line.find_first_not_of(kWhiteSpace, end);
    }
    return true;
}

std::string join_words(const ParArgs& args, size_t first, std::string_view separator) {
    std::string text;
    for (size_t i = first; i < args.argc(); ++i) text.append(i == first ? "" : separator).append(args[i]);
    return text;
}

std::optional<std::string_view> mnt_getargline(const ParArgs& args, std::string_view text) {
    for (size_t i = 1; i < args.argc(); ++i) {
        if (const size_t at = args[i].find(text); at != std::string_view::npos) return args[i].substr(at + text.size());
    }
    return std::nullopt;
}

std::optional<std::string_view> find_option(const ParArgs& args, std::string_view text) {
    for (size_t i = 1; i < args.argc(); ++i) {
        if (args[i].starts_with(text)) return args[i].substr(text.size());
    }
    return std::nullopt;
}

uint32_t leading_number(std::string_view text) {
    uint32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc::result_out_of_range ? UINT32_MAX : value;
}

std::optional<uint32_t> bt_hexatoi(std::string_view word) {
    return core::parse_number(word.substr(has_hex_prefix(word) ? 2 : 0), 16);
}

std::vector<uint8_t> mnt_ConvertAsciiToHex(std::string_view text) {
    std::vector<uint8_t> bytes;
    while (!text.empty()) {
        const size_t digits = 2 - text.size() % 2;
        const auto byte = core::parse_number(text.substr(0, digits), 16);
        if (!byte) break;
        bytes.push_back(static_cast<uint8_t>(*byte));
        text.remove_prefix(digits);
    }
    return bytes;
}

std::optional<uint32_t> parse_value(std::string_view word) {
    return has_hex_prefix(word) ? bt_hexatoi(word) : core::parse_number(word);
}

}  // namespace gw::maint
