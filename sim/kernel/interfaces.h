// The devices, for the rest of the user-space kernel. The packet lock guards them, as it does the module's state.
#pragma once

#include "kmod/kernel/network.h"
#include "sim/kernel/network.h"

struct gwk_netdev {
    const char* name;
    int index;
    gw::sim::kernel::InterfaceSettings settings;
    gw::sim::kernel::FrameSink sink;

    void transmit(gw::Bytes frame) const {
        if (sink) sink(frame);
    }
};

namespace gw::sim::kernel {

[[nodiscard]] gwk_netdev& device_of(Interface interface);

}  // namespace gw::sim::kernel
