// SRTP and SRTCP packets (RFC 3711 sections 3.1 and 3.4).
//
// Both work in place on a writable packet, under the packet lock, and leave its descriptor up to date. They give 0 when
// that is done; 1 when no context is for the packet, which is untouched; and a negative result when it must be dropped.
#pragma once

#include "kmod/netfwd/relay/tables.h"

namespace gw::relay {

// The trace of the head, which may be null, decides when a context that is not bound takes a new SSRC.
[[nodiscard]] int srtp_in_process(nf_ifh& packet, const if_head* head, Endpoint destination);

[[nodiscard]] int srtp_out_process(nf_ifh& packet);

}  // namespace gw::relay
