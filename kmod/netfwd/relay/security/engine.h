// Keys on the crypto engine, and the modes in which its block ciphers are used. All of it under the packet lock.
#pragma once

#include <memory>

#include "common/bytes.h"
#include "kmod/kernel/crypto.h"

namespace gw::relay {

inline constexpr int kEngineFailed = -502;

// The most that ESP enciphers, and the longest SRTP or SRTCP packet with its trailer.
inline constexpr size_t kLongestProtected = 2048;

// The mode word.
enum ModeBit : uint32_t {
    kModeCbc = 0x8,
    kMode3Des = 0x20,  // with neither this nor kModeAes: DES
    kModeThreeKeys = 0x80,
    kModeMd5 = 0x100,
    kModeSha256 = 0x800,  // with neither this nor kModeMd5: SHA-1
    kModeAes = 0x1000,
    kModeAes192 = 0x4000,
    kModeAes256 = 0x8000,
    kModeAesVariant = 0x20000,  // has no effect, but to rule out kModeCounter
    kModeCounter = 0x40000,
};

// The mode that a command's algorithm word asks for.
[[nodiscard]] uint32_t crypto_mode(uint32_t algorithm, size_t key_length);

constexpr size_t crypto_get_blksize(uint32_t mode) { return (mode & kModeAes) != 0 ? 16 : 8; }

// The bytes of a record's field that its signed length word covers.
template <typename Field>
constexpr auto used_part(Field& field, int32_t length) {
    const size_t wanted = length < 0 ? 0 : length;
    return std::span{field}.first(wanted < field.size() ? wanted : field.size());
}

// An IV or a counter block. DES uses the first half.
using Block = std::array<uint8_t, 16>;
using Digest = std::array<uint8_t, GWK_DIGEST_MAX>;

enum class Direction : bool { kDecrypt, kEncrypt };

// Adds as much of the keystream as there is data.
void add_keystream(MutableBytes data, Bytes keystream);

class Cipher {
public:
    // The key is cut, or extended with zeros, to the size of the mode. False when there is no memory.
    [[nodiscard]] bool set_key(uint32_t mode, Bytes key);
    [[nodiscard]] bool has_key() const { return key_ != nullptr; }

    // One operation in the key's mode, in place. Only counter mode, in which the IV is the first counter block, takes a
    // last block that is not whole; the others leave it. A short IV is extended with zeros, and the IV is replaced by
    // the last whole block of ciphertext. False when the engine fails, which leaves the data in no useful state.
    [[nodiscard]] bool run(Direction direction, MutableBytes data, MutableBytes iv) const;

    // AES in counter mode (NIST SP 800-38A section 6.5), in place.
    [[nodiscard]] bool run_counter(MutableBytes data, Block counter) const;

private:
    struct Release {
        void operator()(gwk_cipher* key) const { gwk_cipher_destroy(key); }
    };

    [[nodiscard]] bool run_blocks(Direction direction, MutableBytes blocks) const;
    [[nodiscard]] bool run_chained(Direction direction, MutableBytes blocks, Block chain) const;

    std::unique_ptr<gwk_cipher, Release> key_;
    uint32_t mode_ = 0;
};

class Hmac {
public:
    // The mode chooses the hash. False when there is no memory.
    [[nodiscard]] bool set_key(uint32_t mode, Bytes key);

    // What lies beyond the hash's length stays. False when the engine fails.
    [[nodiscard]] bool compute(Bytes data, Digest& digest) const;

private:
    struct Release {
        void operator()(gwk_hmac* key) const { gwk_hmac_destroy(key); }
    };

    std::unique_ptr<gwk_hmac, Release> key_;
};

}  // namespace gw::relay
