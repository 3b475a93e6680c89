// The board's local time.
#pragma once

#include <array>

#include "kmod/kernel/kernel.h"

namespace gw::relay {

// The time of day with the board's clock offset added.
[[nodiscard]] gwk_timeval local_time();

struct CalendarTime {
    unsigned year = 0;   // in full
    unsigned month = 0;  // from 1, as is the day
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

[[nodiscard]] CalendarTime calendar_time(uint32_t seconds_since_epoch);

// "YY/MM/DD hh:mm:ss", the year counted from 2000.
[[nodiscard]] std::array<char, 24> calendar_text(const CalendarTime& time);

}  // namespace gw::relay
