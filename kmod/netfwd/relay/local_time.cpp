#include "kmod/netfwd/relay/local_time.h"

namespace gw::relay {
namespace {

constexpr uint32_t kSecondsPerDay = 24 * 60 * 60;

constexpr bool is_leap(unsigned year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
constexpr unsigned days_in_year(unsigned year) { return is_leap(year) ? 366 : 365; }

unsigned days_in_month(unsigned year, unsigned month) {
    constexpr std::array<uint8_t, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

}  // namespace

gwk_timeval local_time() {
    gwk_timeval time = gwk_time_of_day();
    time.seconds += static_cast<uint32_t>(gwk_soc_diff_time());
    return time;
}

CalendarTime calendar_time(uint32_t seconds_since_epoch) {
    const uint32_t seconds = seconds_since_epoch % kSecondsPerDay;
    CalendarTime time{
        .year = 1970, .month = 1, .hour = seconds / 3600, .minute = seconds / 60 % 60, .second = seconds % 60};

    unsigned days = seconds_since_epoch / kSecondsPerDay;
    while (days >= days_in_year(time.year)) days -= days_in_year(time.year++);
    while (days >= days_in_month(time.year, time.month)) days -= days_in_month(time.year, time.month++);
    time.day = days + 1;
    return time;
}

std::array<char, 24> calendar_text(const CalendarTime& time) {
    std::array<char, 24> text{};
    gwk_snprintf(text.data(), text.size(), "%02d/%02u/%02u %02u:%02u:%02u", static_cast<int>(time.year) - 2000,
                 time.month, time.day, time.hour, time.minute, time.second);
    return text;
}

}  // namespace gw::relay
