#include "app/callctl/voice/periodic.h"

#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/fax.h"
#include "app/callctl/voice/tones.h"
#include "app/callctl/voice/voice_path.h"

namespace gw::callctl {

void run_call_timers() {
    const auto lock = lock_calls();
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        pace_dtmf_digits(port);
        run_mute_timers(port);
        General_Gateway_Destroy_Channel(port);
        General_Gateway_SetFaxIPUDP(port);
    }
}

void ProcessCallBackDctl() {
    const auto lock = lock_calls();
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) report_fax_events(port);
}

}  // namespace gw::callctl
