// Steps that talk to a DSP's boot loader, for the boot and for the memory dump.
#pragma once

#include "app/dspctl/engine/request.h"
#include "app/dspctl/mspcmds/boot.h"

namespace gw::dspctl {

// A failure ends the request with `error`, or without one with its own status.
[[nodiscard]] Step ask_boot_loader(BootCommand command, const Handler& then, std::optional<int> error = {});

// What the loader has just answered, behind the status: 16-bit words, low byte first.
[[nodiscard]] Bytes boot_answer_data(const VcoreRequest& request);

[[nodiscard]] Step VCORE_AssignBootMAC(VcoreRequest& request, const Handler& then);
[[nodiscard]] Step set_up_clock_and_memory(const Handler& then);

// From now on the device's state follows the request's end: `reached`, or not booted after a failure.
void leads_to_state(VcoreRequest& request, DeviceState reached);

}  // namespace gw::dspctl
