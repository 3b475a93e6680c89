/*
 * Formats the kernel's messages and sends them to standard output, or keeps them for take_log()
 * once that has been called. The mutex guards the kept text and keeps messages whole.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/machine.h"

namespace {

std::mutex mutex;
// Unset means standard output; an empty string means kept, with nothing new.
std::optional<std::string> kept;

}  // namespace

std::string gw::sim::kernel::take_log() {
    const std::lock_guard lock{mutex};
    return std::exchange(kept, std::string{}).value_or("");
}

void gwk_printk(const char* format, ...) {
    std::array<char, 1024> text;
    va_list arguments;
    va_start(arguments, format);
    gwk_vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);

    const std::lock_guard lock{mutex};
    if (kept) {
        kept->append(text.data());
    } else {
        std::fputs(text.data(), stdout);
    }
}

size_t gwk_vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    if (size == 0) return 0;
    // Gives the length stored, not the length wanted: 20 characters into a buffer of 8 give 7, and
    // a failed format gives 0.
    return std::min<size_t>(std::max(std::vsnprintf(buffer, size, format, arguments), 0), size - 1);
}

size_t gwk_snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const size_t length = gwk_vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}
