#include "kmod/netfwd/relay/monitor/profiling.h"

namespace gw::relay {

void prof_uptime(gwk_timeval start) {
    constexpr int32_t kSecond = 1000000;

    const gwk_timeval end = gwk_time_of_day();
    auto seconds = static_cast<int32_t>(end.seconds - start.seconds);
    auto microseconds = static_cast<int32_t>(end.microseconds - start.microseconds);
    if (microseconds < 0) {
        microseconds += kSecond;
        --seconds;
    }
    if (seconds < 0) return;  // the clock was set back meanwhile

    gwk_timeval& spent = hook_profile.spent;
    spent.microseconds += microseconds;
    spent.seconds += seconds + spent.microseconds / kSecond;
    spent.microseconds %= kSecond;
}

}  // namespace gw::relay
