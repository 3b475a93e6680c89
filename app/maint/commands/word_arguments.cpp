#include "app/maint/commands/word_arguments.h"

#include <utility>

#include "app/core/board.h"
#include "app/core/text.h"
#include "app/maint/commands/network_settings.h"

namespace gw::maint {

uint32_t WordArguments::number(size_t digits, int base, uint32_t largest) {
    const auto value = core::parse_number(rest_.substr(0, digits), base);
    ok_ = ok_ && rest_.size() >= digits && value && *value <= largest;
    if (!ok_) return 0;
    rest_.remove_prefix(digits);
    return *value;
}

callctl::Port WordArguments::port(size_t digits) {
    const uint32_t value = decimal(digits);
    ok_ = ok_ && value < core::MAX_DEV_NO;
    return ok_ ? static_cast<callctl::Port>(value) : 0;
}

MacAddress WordArguments::mac() {
    MacAddress value{};
    for (uint8_t& byte : value) byte = static_cast<uint8_t>(hexadecimal(2));
    return value;
}

bool WordArguments::take(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    rest_.remove_prefix(text.size());
    return true;
}

uint32_t WordArguments::address() {
    const auto value = uart_check_ipaddr(std::exchange(rest_, {}));
    ok_ = ok_ && value;
    return value.value_or(0);
}

}  // namespace gw::maint
