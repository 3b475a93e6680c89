// The timer that ends a session. It is part of the session, and the event thread looks at it once a second.
#pragma once

#include "kmod/netfwd/proxy/diagnostics/trace.h"

namespace gw::proxy {

// `Cause` tells what the session is waiting for, and `kCauseString` names it.
template <typename Cause, const char* (*kCauseString)(Cause)>
class prx_sestmr {
public:
    void set(uint32_t ticks, Cause cause) {
        trc_printf(kTraceSessions, "   ->: load %s tmr...\n\r", running() ? "existing" : "new");
        duration_ = ticks;
        start_ = gwk_jiffies();
        cause_ = cause;
        trc_printf(kTraceSessions, "   ->: set tmr(%u sec, %s)...\n\r", ticks / GWK_HZ, kCauseString(cause));
    }

    void stop() {
        if (running()) trc_printf(kTraceSessions, "   ->: deleting existing tmr...\n\r");
        duration_ = 0;
    }

    [[nodiscard]] bool running() const { return duration_ != 0; }
    [[nodiscard]] bool runs_for(Cause cause) const { return running() && cause_ == cause; }
    [[nodiscard]] bool expired(uint32_t now) const { return running() && now - start_ > duration_; }

    [[nodiscard]] uint32_t duration() const { return duration_; }
    [[nodiscard]] Cause cause() const { return cause_; }

private:
    uint32_t duration_ = 0;
    uint32_t start_ = 0;
    Cause cause_{};
};

}  // namespace gw::proxy
