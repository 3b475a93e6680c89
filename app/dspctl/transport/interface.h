// What a transport offers to the interface layer.
#pragma once

#include "app/dspctl/transport/gtl.h"
#include "platform/csme.h"

namespace gw::dspctl {

// Where an open device's messages go.
using TransportHandle = platform::SockaddrCsme;

// Filled by the transport's init function. Each gives 0 or a code of the transport.
struct GtlItfOps {
    int (*open)(uint32_t device, const CsmeItfData& data, TransportHandle& handle) = nullptr;
    int (*close)(TransportHandle& handle) = nullptr;
    int (*reset)(const TransportHandle& handle) = nullptr;
    int (*write)(const TransportHandle& handle, const GtlMsg& message) = nullptr;
    int (*shutdown)() = nullptr;
};

}  // namespace gw::dspctl
