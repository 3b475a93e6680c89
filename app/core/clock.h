// Sleeping, elapsed time and the time of day.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "app/core/guarded.h"
#include "platform/clock.h"

namespace gw::core {

void msleep(uint32_t milliseconds);

// The monotonic clock; wraps, so compare by difference.
[[nodiscard]] uint32_t uptime_ms();

// The time as the KORB sends it. Nothing in it is checked.
struct KorbTime {
    uint8_t day = 0;
    uint8_t month = 0;    // 1 to 12
    uint8_t year = 0;     // 0 to 89: from 2000; 90 to 99: from 1900
    uint8_t weekday = 0;  // 0 is Monday
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// When the clock was first set since start; empty until then.
extern Guarded<std::string> sysupstring;

void setSystemTime(const KorbTime& time);
void set_systemUptime(const KorbTime& time);

struct LocalTime {
    uint8_t day = 0;
    uint8_t month = 0;  // 1 to 12
    uint8_t year = 0;   // within the century
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

// On failure these print a message and give nothing. `size` counts the terminator.
[[nodiscard]] std::optional<LocalTime> RTC_GetTime();
[[nodiscard]] std::string RTC_GetTimeStr(size_t size, const char* strftime_format);

// As ctime(3) has it, with its line end.
[[nodiscard]] std::string time_to_text(time_t time);

[[nodiscard]] uint32_t difftimeMs(const timeval& start, const timeval& end);

// The milliseconds within the present second, and the distance between two readings of a counter that wraps.
[[nodiscard]] inline uint32_t RTC_RetrieveMS() { return static_cast<uint32_t>(platform::time_of_day().tv_usec / 1000); }
[[nodiscard]] constexpr uint32_t RTC_GetInterval(uint32_t start, uint32_t end, uint32_t modulus) {
    return start > end ? modulus - start + end : end - start;
}

// How far the clock was last moved, and the time of day with that added.
void settimedifference(int32_t seconds);
[[nodiscard]] timeval rt_gettimeofday();
[[nodiscard]] time_t RTC_ReadRtc();

}  // namespace gw::core
