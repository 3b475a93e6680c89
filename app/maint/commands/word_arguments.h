// The text behind a gateway word.
#pragma once

#include <optional>
#include <string_view>

#include "app/callctl/port.h"
#include "app/maint/input/arguments.h"
#include "common/packet_headers.h"

namespace gw::maint {

// Reads fixed-width fields in order. One that is missing, malformed or too large gives 0 and fails the reader for
// good, so a word reads all its fields and asks complete() once, before it acts.
class WordArguments {
public:
    WordArguments(std::string_view text, const ParArgs& as_typed) : rest_(text), typed_(as_typed) {}

    uint32_t decimal(size_t digits, uint32_t largest = UINT32_MAX) { return number(digits, 10, largest); }
    uint32_t hexadecimal(size_t digits, uint32_t largest = UINT32_MAX) { return number(digits, 16, largest); }
    callctl::Port port(size_t digits);
    MacAddress mac();

    // Takes the text when it comes next.
    bool take(std::string_view text);

    // Takes all that is left, as a dotted address. Network order.
    uint32_t address();

    // Every field was good, and nothing is left.
    [[nodiscard]] bool complete() const { return ok_ && rest_.empty(); }
    [[nodiscard]] bool asks_for_help() const { return rest_.empty() || rest_.front() == '?'; }
    [[nodiscard]] std::string_view rest() const { return rest_; }
    [[nodiscard]] const ParArgs& as_typed() const { return typed_; }

private:
    uint32_t number(size_t digits, int base, uint32_t largest);

    std::string_view rest_;
    const ParArgs& typed_;
    bool ok_ = true;
};

}  // namespace gw::maint
