// The KORB's voice commands. Each returns when the board's link has acknowledged it; Korb::sync() waits until the
// board has carried it out.
#pragma once

#include <optional>
#include <string_view>

#include "sim/models/korb/korb.h"

namespace gw::sim::korb_voice {

using gwlnk::Octets;

inline constexpr uint8_t kConnect = 66;
inline constexpr uint8_t kDisconnect = 67;
inline constexpr uint8_t kFaxToneEvent = 74;
inline constexpr uint8_t kDigitEvent = 187;

// As the board sees it.
enum class Way : uint8_t { kReceive = 1, kTransmit = 2 };

// Addresses are in host order.
struct Call {
    uint32_t address = 0x0A0A0A02;  // the far party's, a paging group's, or for a loop-back the board's own
    uint16_t rtp_port = 0;
    std::optional<Octets> mac{};  // without it the board resolves the address
    uint8_t leg = 1;
    uint8_t codec = 8;
    uint8_t interval_ms = 20;
    std::optional<uint32_t> far_ssrc{};
    std::optional<uint32_t> board_ssrc{};
    Octets more_ies{};  // security, gain, DTMF transport
};

[[nodiscard]] Octets connect_body(const Call& call, Way way);
[[nodiscard]] Octets disconnect_body(uint8_t leg, Way way);

[[nodiscard]] bool connect_stream(Korb& korb, unsigned port, const Call& call, Way way);

// Receive, then transmit.
[[nodiscard]] bool connect_call(Korb& korb, unsigned port, const Call& call);
[[nodiscard]] bool disconnect_call(Korb& korb, unsigned port, uint8_t leg = 1);

// Frees the port, as network management's forced release does. A disconnect only stops its media.
[[nodiscard]] bool release_port(Korb& korb, unsigned port);

[[nodiscard]] bool play_tone(Korb& korb, unsigned port, uint8_t tone, bool on = true);

// Keys 0 to 9, * and #: to the line through the board's queue, or to the far party.
[[nodiscard]] bool dial(Korb& korb, unsigned port, std::string_view keys);
[[nodiscard]] bool send_key_to_network(Korb& korb, unsigned port, char key);

// The key that the body of a digit event names; '?' for none.
[[nodiscard]] char key_of(const gwlnk::Message& event);

// 1 the calling tone, 4 the answer tone, 16 V.21 flags, 255 the KORB is ready.
[[nodiscard]] bool control_fax(Korb& korb, unsigned port, uint8_t tone);

// Key material as the KORB sends it: 3DES-CBC under the board's default key, whose first 8 bytes are the IV.
[[nodiscard]] Octets wrap_key(const Octets& material, std::string_view default_key);

// For Call::more_ies. Without key material the board takes its key table (SRTP) or its shared key (ESP); with empty
// material, its shared key.
[[nodiscard]] Octets srtp_ies(const std::optional<Octets>& wrapped);
[[nodiscard]] Octets esp_ies(uint32_t spi, const std::optional<Octets>& wrapped, uint8_t cipher = 2);

}  // namespace gw::sim::korb_voice
