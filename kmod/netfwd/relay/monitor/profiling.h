// The time spent in the packet hooks, for relay_stat. Under the packet lock.
#pragma once

#include "kmod/kernel/kernel.h"

namespace gw::relay {

struct Profile {
    bool on = false;
    gwk_timeval spent{};
};

inline constinit Profile hook_profile;

// Adds the time since `start`.
void prof_uptime(gwk_timeval start);

class ProfiledSection {
public:
    ProfiledSection() {
        if (hook_profile.on) start_ = gwk_time_of_day();
    }
    ProfiledSection(const ProfiledSection&) = delete;
    ProfiledSection& operator=(const ProfiledSection&) = delete;
    ~ProfiledSection() {
        if (hook_profile.on) prof_uptime(start_);
    }

private:
    gwk_timeval start_{};
};

}  // namespace gw::relay
