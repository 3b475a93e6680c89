// The log on standard output. A message is written when its level is at least its module's threshold.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace gw::core {

enum class LogModule : uint8_t { kDspApi = 0, kDspCore = 1, kDspTransport = 2, kUtility = 3, kSpare = 4, kApp = 5 };

enum class LogLevel : uint8_t { kTrace = 1, kDebug = 2, kInfo = 3, kWarning = 4, kError = 5, kAlways = 6 };

// The threshold of each module; 6 at start.
extern std::array<std::atomic<uint8_t>, 6> aucSeverity_g;

[[nodiscard]] inline bool log_enabled(LogModule module, LogLevel level) {
    return aucSeverity_g[static_cast<uint8_t>(module)].load(std::memory_order_relaxed) <= static_cast<uint8_t>(level);
}

// A text of more than 150 characters is dropped whole.
[[gnu::format(printf, 3, 4)]] void UT_VxLog(LogModule module, LogLevel level, const char* format, ...);

// The same without a threshold.
[[gnu::format(printf, 2, 3)]] void UT_ErrorLog(LogModule module, const char* format, ...);

// Presets 0 to 6 open up ever more of the DSP stack; this one sets the application's threshold to 1 or 6.
inline constexpr uint8_t kApplicationLogPreset = 7;
void UT_SetDebugLevel(uint8_t preset, uint8_t value);

}  // namespace gw::core
