// ESP in UDP (RFC 4303 in transport mode, RFC 3948), between the media ports and without an integrity value:
//
//     IP | UDP | SPI | sequence number | IV | enciphered: the UDP datagram, padding, pad length, next header
//
// Both work in place on a writable packet, under the packet lock, and leave its descriptor up to date.
#pragma once

#include "kmod/netfwd/relay/packet.h"

namespace gw::relay {

// 0: the packet is now the datagram that was inside, whose ports may be others. Positive: no association, and
// untouched. Negative: to be dropped. ESP as an IP protocol of its own is not processed.
[[nodiscard]] int ipsec_in_process(nf_ifh& packet);

// 0: protected. kNoEspAssociation: untouched. After any other result it must not be sent.
inline constexpr int kNoEspAssociation = -200;
[[nodiscard]] int ipsec_out_process(nf_ifh& packet);

}  // namespace gw::relay
