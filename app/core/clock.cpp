#include "app/core/clock.h"

#include <atomic>
#include <cstdio>

#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/ut/log.h"

namespace gw::core {

Guarded<std::string> sysupstring;

namespace {

constexpr uint8_t kFirstYearOfLastCentury = 90;

constexpr std::array kWeekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::atomic<int32_t> _time_diff;

// The C library's calendar functions share its time-zone state.
std::mutex calendar_mutex;

const char* name_at(std::span<const char* const> names, size_t index) {
    return index < names.size() ? names[index] : "???";
}

std::optional<tm> local_time() {
    const time_t now = platform::time_of_day().tv_sec;
    const std::lock_guard lock{calendar_mutex};
    if (tm fields{}; localtime_r(&now, &fields) != nullptr) return fields;
    mt_printf("read time error\r\n");
    return std::nullopt;
}

time_t to_seconds(const KorbTime& time) {
    tm fields{};
    fields.tm_sec = time.second;
    fields.tm_min = time.minute;
    fields.tm_hour = time.hour;
    fields.tm_mday = time.day;
    fields.tm_mon = time.month - 1;
    fields.tm_year = time.year < kFirstYearOfLastCentury ? time.year + 100 : time.year;
    const std::lock_guard lock{calendar_mutex};
    return mktime(&fields);
}

}  // namespace

void msleep(uint32_t milliseconds) {
    if (milliseconds != 0) platform::sleep(std::chrono::milliseconds{milliseconds});
}

uint32_t uptime_ms() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(platform::monotonic()).count());
}

void setSystemTime(const KorbTime& time) {
    const time_t before = platform::time_of_day().tv_sec;
    const time_t wanted = to_seconds(time);
    if (wanted < 0 || !platform::set_time_of_day(wanted)) {
        UT_ErrorLog(LogModule::kApp, "The clock cannot be set\r\n");
        return;
    }
    settimedifference(static_cast<int32_t>(wanted - before));
    UT_VxLog(LogModule::kApp, LogLevel::kAlways, "Current Time %s", time_to_text(wanted).c_str());
}

void set_systemUptime(const KorbTime& time) {
    const std::string year = format(time.year < kFirstYearOfLastCentury ? "20%02d" : "19%02d", time.year);
    const std::string text = format("%02d:%02d:%02d, %d(%s) %s %s", time.hour, time.minute, time.second, time.day,
                                    name_at(kWeekdays, time.weekday), name_at(kMonths, time.month - 1U), year.c_str());
    sysupstring.update([&](std::string& first) {
        if (first.empty()) first = text;
    });
}

std::optional<LocalTime> RTC_GetTime() {
    const auto now = local_time();
    if (!now) return std::nullopt;
    const auto byte = [](int value) { return static_cast<uint8_t>(value); };
    return LocalTime{byte(now->tm_mday), byte(now->tm_mon + 1), byte(now->tm_year % 100),
                     byte(now->tm_hour), byte(now->tm_min),     byte(now->tm_sec)};
}

std::string RTC_GetTimeStr(size_t size, const char* strftime_format) {
    const auto now = local_time();
    if (!now) return {};

    std::string text(size, '\0');
    const std::lock_guard lock{calendar_mutex};
    text.resize(strftime(text.data(), size, strftime_format, &*now));
    if (text.empty()) mt_printf("convert time error\r\n");
    return text;
}

std::string time_to_text(time_t time) {
    char text[32];
    const std::lock_guard lock{calendar_mutex};
    return ctime_r(&time, text) != nullptr ? text : "\n";
}

uint32_t difftimeMs(const timeval& start, const timeval& end) {
    const int64_t microseconds = int64_t{end.tv_sec - start.tv_sec} * 1'000'000 + (end.tv_usec - start.tv_usec);
    return static_cast<uint32_t>(microseconds / 1000);
}

void settimedifference(int32_t seconds) { _time_diff = seconds; }

timeval rt_gettimeofday() {
    timeval now = platform::time_of_day();
    now.tv_sec += _time_diff;
    return now;
}

time_t RTC_ReadRtc() { return rt_gettimeofday().tv_sec; }

}  // namespace gw::core
