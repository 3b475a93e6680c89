// The far party's ESP: RFC 4303 in transport mode without an integrity value, as the payload of UDP (RFC 3948).
//
//     party.set_transforms(esp_sender(keys, party.port(), board_port), esp_receiver(keys));
#pragma once

#include <string>

#include "sim/models/far_party/far_party.h"

namespace gw::sim::far_party {

struct EspKeys {
    uint32_t spi = 0;
    Octets key;
    std::string cipher = "des-ede3-cbc";
    size_t block_size = 8;  // and that of the IV
};

// An ESP packet, with a random IV, around whole blocks that end in their own trailer.
[[nodiscard]] Octets esp_packet(const EspKeys& keys, uint32_t sequence, Bytes padded);

// Puts each packet into a UDP datagram between those ports, and that into ESP.
[[nodiscard]] Transform esp_sender(const EspKeys& keys, uint16_t source_port, uint16_t destination_port);

// Gives the payload of the datagram inside. The SPI, the padding and the length must be right, and the sequence number
// higher than the last.
[[nodiscard]] Transform esp_receiver(const EspKeys& keys);

}  // namespace gw::sim::far_party
