#include "app/callctl/board/next_boot.h"

#include "app/callctl/registration/korb.h"
#include "app/core/boot_environment.h"
#include "app/core/config_store.h"
#include "app/core/console/print.h"
#include "app/core/text.h"
#include "app/core/watchdog.h"

namespace gw::callctl {

void store_address(const StoredAddress& place, uint32_t address) {
    const std::string text = address_text(address);
    core::config_set(place.key, text);
    if (const int error = core::setbootenv(place.boot_variable, text)) {
        core::mt_printf("boot variable %s not stored : %d\r\n", place.boot_variable, error);
    }
}

void commit_between_pulses() {
    core::WatchdogPulse(true);
    core::config_commit();
    core::WatchdogPulse(true);
}

Outcome restart_with_cause(StartPoint cause) {
    core::config_set("RESETCAUSE", core::format("%d%d", raw(cause), raw(cause)));
    commit_between_pulses();
    return Outcome::kRestartBoard;
}

}  // namespace gw::callctl
