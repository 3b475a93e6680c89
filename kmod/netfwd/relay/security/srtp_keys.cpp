#include "kmod/netfwd/relay/security/srtp_keys.h"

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
    Block block{};
    ByteWriter{block}.be32(0).be32(word).be16(static_cast<uint16_t>(index >> 32)).be32(static_cast<uint32_t>(index));
    add_keystream({block.data(), kSessionSaltSize}, salt);
    return block;
}

// Fills a key that is still zeros.
bool kdf_generate(const StreamCipher& prf, const MasterKey& master, uint8_t label, RtpIndex index, MutableBytes key) {
    return !prf.has_key() || prf.run(key, srtp_ctr_counter(master.salt, label, index.value()));
}

}  // namespace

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
    return master.cipher == SrtpCipher::kNull || session.cipher.run(data, srtp_ctr_counter(session.salt, ssrc, index));
}

}  // namespace gw::relay
