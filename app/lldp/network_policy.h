// The LLDP-MED network policy (ANSI/TIA-1057 section 10.2.3): the one that the board advertises, and what one from its
// switch does to it.
#pragma once

#include <array>
#include <optional>

#include "common/bytes.h"

namespace gw::lldp {

struct NetworkPolicy {
    static constexpr uint8_t kVoice = 1;

    uint8_t application = kVoice;
    bool unknown = false;
    bool tagged = false;
    uint16_t vlan = 0;
    uint8_t priority = 0;
    uint8_t dscp = 0;

    // The four bytes from the application type on.
    [[nodiscard]] static std::optional<NetworkPolicy> read(ByteReader& in);
    [[nodiscard]] uint32_t encode() const;

    [[nodiscard]] const char* application_name() const;
    [[nodiscard]] const char* unknown_text() const { return unknown ? "Unknown" : "defined"; }
    [[nodiscard]] const char* tagged_text() const { return tagged ? "IEEE 802.1Q" : "untagged"; }
};

// Advertises the configured VLAN again. The Ethernet driver keeps a tag that it has learned.
void reset_advertised_vlan();

// Any thread.
[[nodiscard]] NetworkPolicy get_lldp_network_policy();

// The advertised policy as sent: the voice application type and the three policy bytes.
[[nodiscard]] std::array<uint8_t, 4> mnt_lldp_or_tia_med_get_network_policy();

// Takes over DSCP, VLAN and priority, whatever the application type and the tagged flag. Nothing is stored.
void mnt_lldp_set_network_policy(const NetworkPolicy& policy);

}  // namespace gw::lldp
