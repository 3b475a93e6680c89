/*
 * Builds the bodies of voice commands from information elements and sends them through
 * Korb::command(). Functions that need several commands send them in order and stop at the first
 * that fails, without undoing the earlier ones. The security elements are made separately:
 * wrap_key() encrypts the key material, srtp_ies() or esp_ies() puts it into elements, and the
 * caller places these in Call::more_ies, which connect_body() appends.
 */
#include "sim/models/korb/voice.h"

#include <openssl/evp.h>

#include <memory>

namespace gw::sim::korb_voice {
namespace {

using gwlnk::be16;
using gwlnk::be32;
using gwlnk::ie;
using gwlnk::join;

constexpr uint8_t kToneRing = 68;
constexpr uint8_t kSendTone = 69;
constexpr uint8_t kDtmf = 71;
constexpr uint8_t kFaxToneControl = 96;
constexpr uint8_t kLineControl = 145;

constexpr uint8_t kIeMac = 0x01;
constexpr uint8_t kIeAddress = 0x02;
constexpr uint8_t kIeRtpPort = 0x17;
constexpr uint8_t kIeStream = 0x1A;
constexpr uint8_t kIeCodec = 0x1B;
constexpr uint8_t kIeTone = 0x1C;
constexpr uint8_t kIeInterval = 0x2C;
constexpr uint8_t kIeSsrc = 0x52;
constexpr uint8_t kIeSpi = 0x53;
constexpr uint8_t kIeCipher = 0x54;
constexpr uint8_t kIeKey = 0x55;
constexpr uint8_t kIeSecurity = 0x56;

// Of line control.
constexpr uint8_t kIeItem = 1;
constexpr uint8_t kIePorts = 2;
constexpr uint8_t kForcedRelease = 6;

constexpr uint8_t kSrtp = 0x10;
constexpr uint8_t kEspInUdp = 0x09;

// Numbered from 1.
constexpr std::string_view kKeys = "1234567890*#";

// The code is the position in kKeys plus 1, so '1' gives 1, '0' gives 10 and '#' gives 12. For a
// character not in kKeys, npos + 1 wraps to 0, which key_of() reads as no key.
Octets key_body(char key) { return ie(kIeTone, {static_cast<uint8_t>(kKeys.find(key) + 1), 1}); }

// No value leaves the element out, whereas an empty value still sends it with no content. The key
// elements rely on this difference.
Octets optional_ie(uint8_t id, const std::optional<Octets>& value) { return value ? ie(id, *value) : Octets{}; }

}  // namespace

Octets connect_body(const Call& call, Way way) {
    // Each direction names the SSRC of the stream's sender: the far party's for what the board
    // receives, the board's own for what it transmits.
    const std::optional<uint32_t> ssrc = way == Way::kReceive ? call.far_ssrc : call.board_ssrc;
    return join({ie(kIeStream, {call.leg, raw(way)}), ie(kIeAddress, be32(call.address)),
                 ie(kIeRtpPort, be16(call.rtp_port)), optional_ie(kIeMac, call.mac), ie(kIeCodec, {call.codec}),
                 ie(kIeInterval, {call.interval_ms}), ssrc ? ie(kIeSsrc, be32(*ssrc)) : Octets{}, call.more_ies});
}

Octets disconnect_body(uint8_t leg, Way way) { return ie(kIeStream, {leg, raw(way)}); }

bool connect_stream(Korb& korb, unsigned port, const Call& call, Way way) {
    return korb.command(port, kConnect, connect_body(call, way));
}

bool connect_call(Korb& korb, unsigned port, const Call& call) {
    // The transmit command goes out only if the receive command succeeded. If the second fails,
    // the receive stream stays connected.
    return connect_stream(korb, port, call, Way::kReceive) && connect_stream(korb, port, call, Way::kTransmit);
}

bool disconnect_call(Korb& korb, unsigned port, uint8_t leg) {
    // The leg and direction must be those of the connect, as the same stream element identifies
    // them. A failure of the first command skips the second.
    return korb.command(port, kDisconnect, disconnect_body(leg, Way::kReceive)) &&
           korb.command(port, kDisconnect, disconnect_body(leg, Way::kTransmit));
}

bool release_port(Korb& korb, unsigned port) {
    // The port appears twice: as the command's destination and, in one byte, in the body.
    return korb.command(port, kLineControl,
                        join({ie(kIeItem, {kForcedRelease}), ie(kIePorts, {static_cast<uint8_t>(port)})}));
}

bool play_tone(Korb& korb, unsigned port, uint8_t tone, bool on) {
    return korb.command(port, kToneRing, ie(kIeTone, {tone, static_cast<uint8_t>(on)}));
}

bool dial(Korb& korb, unsigned port, std::string_view keys) {
    for (const char key : keys) {
        // One command for each key, in order. When one fails, the keys before it have already been
        // sent; an empty string succeeds without sending anything.
        if (!korb.command(port, kDtmf, key_body(key))) return false;
    }
    return true;
}

bool send_key_to_network(Korb& korb, unsigned port, char key) { return korb.command(port, kSendTone, key_body(key)); }

char key_of(const gwlnk::Message& event) {
    // The event's payload starts with the bare code, without the element that key_body() puts
    // around it. Code 10 gives '0', and the lower bound keeps code 0 from indexing before the
    // table.
    const uint8_t code = ByteReader{event.payload()}.u8();
    return code >= 1 && code <= kKeys.size() ? kKeys[code - 1] : '?';
}

// The body is the bare tone byte, not an element.
bool control_fax(Korb& korb, unsigned port, uint8_t tone) { return korb.command(port, kFaxToneControl, {tone}); }

Octets wrap_key(const Octets& material, std::string_view default_key) {
    std::array<uint8_t, 24> key{};
    copy_bytes(key, text_bytes(default_key));

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> cipher{EVP_CIPHER_CTX_new(),
                                                                                 EVP_CIPHER_CTX_free};
    // EVP_EncryptUpdate may need room for up to one block more than its input.
    Octets wrapped(material.size() + EVP_MAX_BLOCK_LENGTH);
    int length = 0;
    // The same bytes serve as key and IV; the cipher reads 24 of them for the one and 8 for the
    // other.
    EVP_EncryptInit_ex(cipher.get(), EVP_des_ede3_cbc(), nullptr, key.data(), key.data());
    EVP_EncryptUpdate(cipher.get(), wrapped.data(), &length, material.data(), static_cast<int>(material.size()));
    // Without a final call there is no padding: 32 bytes give 32, and bytes after the last whole
    // 8-byte block do not come out. Empty material gives an empty result.
    wrapped.resize(static_cast<size_t>(length));
    return wrapped;
}

Octets srtp_ies(const std::optional<Octets>& wrapped) {
    // SRTP sends an SPI of 0 and no cipher element, unlike esp_ies().
    return join({ie(kIeSecurity, {kSrtp}), ie(kIeSpi, be32(0)), optional_ie(kIeKey, wrapped)});
}

Octets esp_ies(uint32_t spi, const std::optional<Octets>& wrapped, uint8_t cipher) {
    return join(
        {ie(kIeSecurity, {kEspInUdp}), ie(kIeSpi, be32(spi)), ie(kIeCipher, {cipher}), optional_ie(kIeKey, wrapped)});
}

}  // namespace gw::sim::korb_voice
