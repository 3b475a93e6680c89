/*
 * Derives a session's cipher key, salt and HMAC key from a master key, and runs the counter-mode
 * cipher that serves both the derivation and the packets. derive_session_keys keys a temporary
 * cipher with the master key, generates the three outputs under different labels, and keys the
 * session's own cipher and HMAC with them; apply_cipher then uses that cipher and salt.
 */
#include "kmod/netfwd/relay/security/srtp_keys.h"

#include <bit>

#include "common/abi/netfwd_crypto.h"

namespace gw::relay {
namespace {

// RFC 3711 sections 4.3.1 and 4.3.2.
struct Labels {
    uint8_t encryption;
    uint8_t authentication;
    uint8_t salt;
};
constexpr Labels kRtpLabels{0, 1, 2};
constexpr Labels kRtcpLabels{3, 4, 5};

constexpr uint32_t kSha1Mode = 0;

// The salt, XORed with a word at bytes 4 to 7 and a 48-bit index at bytes 8 to 13.
Block srtp_ctr_counter(Bytes salt, uint32_t word, uint64_t index) {
    const auto salt_word = [salt](size_t at) { return uint64_t{load_be32(&salt[at])}; };
    const uint64_t high = (salt_word(0) << 32 | salt_word(4)) ^ word;
    const uint64_t low = ((salt_word(8) << 16 | load_be16(&salt[12])) ^ index) << 16;
    // Bytes 14 and 15 stay zero for the block count. A label passed as the word lands in byte 7,
    // the last of its four.
    return std::bit_cast<Block>(std::array{__builtin_bswap64(high), __builtin_bswap64(low)});
}

// Fills a key that is still zeros.
bool kdf_generate(const StreamCipher& prf, const MasterKey& master, uint8_t label, RtpIndex index, MutableBytes key) {
    // Enciphering zeros yields the bare key stream, which is the key. Without a cipher key the
    // zeros stay, and this still succeeds.
    return !prf.has_key() || prf.run(key, srtp_ctr_counter(master.salt, label, index.value()));
}

}  // namespace

// Success does not mean that a key was set; has_key() tells that.
bool StreamCipher::set_key(SrtpCipher cipher, Bytes key) {
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) return true;
    if (cipher == SrtpCipher::kAriaCounter) return aria_keysetupenc(key, aria_);
    if (cipher != SrtpCipher::kAesCounter) return true;
    return aes_.set_key(crypto_mode(abi::kAlgorithmAes | abi::kAlgorithmCounter, key.size()), key);
}

bool StreamCipher::run(MutableBytes data, Block counter) const {
    if (aria_.rounds == 0) return aes_.run_counter(data, counter);
    crypto_aria_icm(data, counter, aria_);
    return true;
}

int derive_session_keys(const MasterKey& master, SrtpKind kind, RtpIndex index, SessionKeys& keys) {
    StreamCipher prf;
    if (!prf.set_key(master.cipher, {master.key.data(), master.key_length})) return kNoSrtpMemory;

    Secret<std::array<uint8_t, 32>> cipher_key_field;
    Secret<std::array<uint8_t, kSessionAuthenticationKeySize>> authentication_key;
    // The session's cipher key is as long as the master's.
    const MutableBytes cipher_key{cipher_key_field.data(), master.key_length};
    const Labels labels = kind == SrtpKind::kRtp ? kRtpLabels : kRtcpLabels;
    if (!kdf_generate(prf, master, labels.encryption, index, cipher_key) ||
        !kdf_generate(prf, master, labels.salt, index, keys.salt) ||
        !kdf_generate(prf, master, labels.authentication, index, authentication_key)) {
        return kEngineFailed;
    }
    const bool keyed =
        keys.cipher.set_key(master.cipher, cipher_key) && keys.hmac.set_key(kSha1Mode, authentication_key);
    return keyed ? 0 : kNoSrtpMemory;
}

bool KeySet::apply_cipher(MutableBytes data, uint32_t ssrc, uint64_t index) const {
    // The null cipher succeeds with the data unchanged, while F8 has no key and fails in run().
    return master.cipher == SrtpCipher::kNull || session.cipher.run(data, srtp_ctr_counter(session.salt, ssrc, index));
}

}  // namespace gw::relay
