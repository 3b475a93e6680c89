// The ESP associations, each one direction of one port, and their commands. Under the packet lock.
#pragma once

#include "common/abi/netfwd_crypto.h"
#include "kmod/netfwd/relay/list.h"
#include "kmod/netfwd/relay/security/engine.h"
#include "kmod/netfwd/relay/security/replay_window.h"
#include "kmod/netfwd/relay/security/selector.h"

namespace gw::relay {

inline constexpr int kNoCryptoMemory = -515;

struct EspCounters {
    uint32_t packets = 0;
    uint32_t e_win = 0;  // too old
    uint32_t e_rp = 0;   // repeated
    uint32_t e_udp = 0;  // something else than UDP inside
    uint32_t e_spi = 0;
    uint32_t e_hcr = 0;  // the engine failed
    uint32_t e_etc = 0;  // malformed, or too long
};

// There is no integrity value, so the record's authentication key is not kept.
struct esp_sa {
    esp_sa* next = nullptr;
    Selector selector{};
    uint32_t spi = 0;
    bool in_udp = false;

    bool nat = false;
    Endpoint remote{};  // NAT mode: where the far end's packets come from
    uint16_t inner_port = 0;

    uint32_t sequence = 0;  // the next to be sent, or the last accepted
    ReplayWindow window = rp_init(kDefaultWindow);
    EspCounters counters{};

    uint32_t mode = 0;
    Cipher cipher{};
    std::array<uint8_t, 32> iv_field{};
    size_t iv_length = 0;

    // That of the next packet to be sent.
    [[nodiscard]] MutableBytes iv() { return {iv_field.data(), iv_length}; }
};

using EspList = List<esp_sa>;
extern constinit EspList esp_head_rx;
extern constinit EspList esp_head_tx;

// The first that matches, or null. An SPI of 0 stands for any.
[[nodiscard]] inline esp_sa* esp_head_target(const EspList& list, const Selector& selector, uint32_t spi = 0) {
    return list.find([&](const esp_sa& sa) { return sa.selector.matches(selector) && (spi == 0 || sa.spi == spi); });
}

[[nodiscard]] int set_esp(const abi::esp_sa_req& request);
[[nodiscard]] int set_esp_with_remote(const abi::esp_sa2_req& request);
[[nodiscard]] int delete_esp(const abi::esp_del_req& request);

}  // namespace gw::relay
