// SRTP's master keys, the session keys derived from them (RFC 3711 section 4.3), and the cipher over a packet.
#pragma once

#include "kmod/netfwd/relay/security/aria.h"
#include "kmod/netfwd/relay/security/packet_index.h"
#include "kmod/netfwd/relay/security/secret.h"

namespace gw::relay {

inline constexpr int kNoSrtpMemory = -608;

inline constexpr size_t kSessionAuthenticationKeySize = 20;
inline constexpr size_t kSessionSaltSize = 14;

// Only the counter modes and the null cipher work. The others are accepted, and pass no packet.
enum class SrtpCipher : uint8_t { kNull, kAesCounter, kAesF8, kAriaCounter, kAriaF8, kUnknown = 7 };

// Without HMAC-SHA1 an SRTP tag is zeros, and SRTCP passes no packet.
enum class SrtpAuthentication : uint8_t { kNull, kHmacSha1, kUniversal, kUnknown };

struct MasterKey {
    SrtpCipher cipher = SrtpCipher::kNull;
    SrtpAuthentication authentication = SrtpAuthentication::kNull;
    uint8_t mki_length = 0;
    uint8_t key_length = 0;
    uint8_t salt_length = 0;  // at most kSessionSaltSize
    uint8_t tag_length = 0;
    uint8_t prefix_length = 0;  // only shown

    RtpIndex start{};            // as given at set-up; it enters the derivation
    uint16_t rollover_rate = 0;  // every so many sequence numbers the tag carries the roll-over counter; 0: never
    uint64_t lifetime = 0;       // in packets; 0: unlimited

    std::array<uint8_t, 15> mki_field{};
    Secret<std::array<uint8_t, 32>> key{};
    Secret<std::array<uint8_t, kSessionSaltSize>> salt{};

    [[nodiscard]] Bytes mki() const { return {mki_field.data(), mki_length}; }
    [[nodiscard]] size_t trailer_size() const { return mki_length + tag_length; }
};

// AES or ARIA in counter mode.
class StreamCipher {
public:
    // Any other cipher, and a key that has not 16, 24 or 32 bytes, leave it without a key. False: no memory.
    [[nodiscard]] bool set_key(SrtpCipher cipher, Bytes key);
    [[nodiscard]] bool has_key() const { return aes_.has_key() || aria_.rounds != 0; }

    // False without a key, and when the engine fails.
    [[nodiscard]] bool run(MutableBytes data, Block counter) const;

private:
    Cipher aes_;
    Secret<AriaKey> aria_;
};

// Where the master key's cipher cannot derive any, they are zeros and `cipher` has no key.
struct SessionKeys {
    StreamCipher cipher{};
    Hmac hmac{};
    Secret<std::array<uint8_t, kSessionSaltSize>> salt{};
};

enum class SrtpKind : uint8_t { kRtp, kRtcp };

// `index` is the r of the derivation. Gives 0, kNoSrtpMemory or kEngineFailed.
[[nodiscard]] int derive_session_keys(const MasterKey& master, SrtpKind kind, RtpIndex index, SessionKeys& keys);

// A master key with what has come of it.
struct KeySet {
    bool valid = false;
    MasterKey master{};
    SessionKeys session{};
    uint64_t packets = 0;

    [[nodiscard]] bool can_cipher() const { return master.cipher == SrtpCipher::kNull || session.cipher.has_key(); }

    // Enciphers or deciphers in place (RFC 3711 section 4.1.1).
    [[nodiscard]] bool apply_cipher(MutableBytes data, uint32_t ssrc, uint64_t index) const;
};

}  // namespace gw::relay
