#include "app/core/console/print.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "app/core/console/channels.h"
#include "app/core/console/lines.h"
#include "app/core/hooks.h"

namespace gw::core {
namespace {

constexpr int kMediaChannel = 1;
constexpr int kWebChannel = 2;

using TextBuffer = std::array<char, 2048>;

[[gnu::format(printf, 3, 0)]] std::string_view render(TextBuffer& buffer, std::string_view prefix, const char* format,
                                                      va_list arguments) {
    const size_t start = prefix.copy(buffer.data(), prefix.size());
    const int wanted = std::vsnprintf(&buffer[start], buffer.size() - start, format, arguments);
    return {buffer.data(), std::min(start + std::max(wanted, 0), buffer.size() - 1)};
}

[[gnu::format(printf, 3, 0)]] int print(int channel, std::string_view prefix, const char* format, va_list arguments) {
    TextBuffer buffer;
    return LI_PutStringPrn(channel, render(buffer, prefix, format, arguments));
}

}  // namespace

int mt_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kConsoleChannel, "", format, arguments);
    va_end(arguments);
    return queued;
}

int lm_printf(const char* format, ...) {
    if (mnt_IsLogState()) return 0;
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kConsoleChannel, "", format, arguments);
    va_end(arguments);
    return queued;
}

int vm_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kMediaChannel, "", format, arguments);
    va_end(arguments);
    return queued;
}

int vm_printf_raw(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kMediaChannel, "RAW-", format, arguments);
    va_end(arguments);
    return queued;
}

int dm_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kMediaChannel, "", format, arguments);
    va_end(arguments);
    return queued;
}

int vp_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kMediaChannel, "", format, arguments);
    va_end(arguments);
    return queued;
}

int ht_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int queued = print(kWebChannel, "[HTTP] ", format, arguments);
    va_end(arguments);
    return queued;
}

void COMM_printf(int line, const char* format, ...) {
    TextBuffer buffer;
    va_list arguments;
    va_start(arguments, format);
    COMM_Put_String(line, render(buffer, "", format, arguments));
    va_end(arguments);
}

int mt_putstring(std::string_view text) { return LI_PutStringPrn(kConsoleChannel, text); }

int mt_putchar(uint8_t byte) { return LI_PutCharPrn(kConsoleChannel, byte); }

std::optional<uint8_t> mt_getchar() {
    if (uint8_t byte = 0; LI_GetCharInput(kConsoleChannel, byte) == 0) return byte;
    return std::nullopt;
}

void mt_flush() { LI_ResetInput(kConsoleChannel); }

}  // namespace gw::core
