#include "app/web/http/substitution.h"

#include <algorithm>

#include "app/core/console/print.h"
#include "app/web/http/callbacks.h"
#include "app/web/scanning.h"

namespace gw::web {
namespace {

using core::mt_printf;

constexpr std::string_view kMark = "$$";
constexpr size_t kLongestToken = 1536;
constexpr size_t kMostGrowth = 64 << 10;

// For each token of the page itself: a value may hold its own token.
constexpr int kMostNestedTokens = 16;

std::optional<std::string_view> name_of_token(std::string_view text, size_t start) {
    const std::string_view rest = text.substr(start, kLongestToken).substr(kMark.size());
    const size_t length = rest.find(kMark);
    if (length != kNowhere) return rest.substr(0, length);

    mt_printf("No matching $$ found (partial=%s)\r\n", std::string{up_to(rest, '\n')}.c_str());
    return std::nullopt;
}

std::optional<std::string> value_of(std::string_view name) {
    HttpSubstVar variable{std::string{name}};
    if (look_up_variable(variable)) return variable.value.substr(0, kLongestValue);

    mt_printf("Variable lookup for %s failed\r\n", variable.name.c_str());
    return std::nullopt;
}

}  // namespace

std::string _HttpSubstVariables(std::string text) {
    const size_t capacity = text.size() + kMostGrowth;
    size_t values_end = 0;  // what stands before this has come from a value
    int nested = 0;

    for (size_t at = 0; (at = text.find(kMark, at)) != kNowhere;) {
        const auto name = name_of_token(text, at);
        if (!name) return text.erase(at);

        const size_t length = name->size() + 2 * kMark.size();
        nested = at < values_end ? nested + 1 : 0;
        const auto value = nested <= kMostNestedTokens ? value_of(*name) : std::nullopt;
        if (!value) {
            at += length;
            continue;
        }
        if (text.size() - length + value->size() > capacity) {
            mt_printf("Exceeded buffer length\r\n");
            return text.erase(at);
        }
        text.replace(at, length, *value);
        values_end = std::max(values_end, at + length) - length + value->size();
    }
    return text;
}

}  // namespace gw::web
