#include "app/core/ut/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "common/bytes.h"

namespace gw::core {
namespace {

constexpr int kMaxText = 150;

// The thresholds of the DSP API, its core, its transport and the utility layer, for presets 0 to 6.
constexpr uint8_t kPresets[kApplicationLogPreset][4] = {
    {6, 6, 6, 6}, {1, 6, 6, 6}, {1, 3, 6, 6}, {1, 1, 6, 6}, {1, 1, 1, 6}, {1, 6, 6, 1}, {1, 1, 1, 1},
};

std::mutex pstDebugSem_g;

[[gnu::format(printf, 1, 0)]] void write_text(const char* format, va_list arguments) {
    char text[kMaxText + 1];
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    if (length > 0 && length <= kMaxText) std::fputs(text, stdout);
}

}  // namespace

std::array<std::atomic<uint8_t>, 6> aucSeverity_g{6, 6, 6, 6, 6, 6};

void UT_VxLog(LogModule module, LogLevel level, const char* format, ...) {
    if (!log_enabled(module, level)) return;
    va_list arguments;
    va_start(arguments, format);
    write_text(format, arguments);
    va_end(arguments);
}

void UT_ErrorLog(LogModule /*module*/, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_text(format, arguments);
    va_end(arguments);
}

void UT_SetDebugLevel(uint8_t preset, uint8_t value) {
    const std::lock_guard lock{pstDebugSem_g};
    if (preset < kApplicationLogPreset) {
        for (size_t module = 0; module < std::size(kPresets[preset]); ++module) {
            aucSeverity_g[module] = kPresets[preset][module];
        }
        aucSeverity_g[raw(LogModule::kSpare)] = value;
    } else if (preset == kApplicationLogPreset && (value == raw(LogLevel::kTrace) || value == raw(LogLevel::kAlways))) {
        aucSeverity_g[raw(LogModule::kApp)] = value;
        std::puts(value == raw(LogLevel::kTrace) ? " [TRUE]" : " [FALSE]");
    }
}

}  // namespace gw::core
