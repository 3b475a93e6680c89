#include "kmod/netfwd/relay/security/engine.h"

#include <algorithm>

#include "common/abi/netfwd_crypto.h"
#include "kmod/netfwd/relay/security/secret.h"

namespace gw::relay {
namespace {

constexpr size_t kDesKeySize = 8;

// A voice packet's worth, so that it takes one call of the engine.
constexpr size_t kKeystreamPiece = 256;

uint32_t hash_mode(uint32_t algorithm) {
    if ((algorithm & abi::kAlgorithmMd5) != 0) return kModeMd5;
    return (algorithm & abi::kAlgorithmSha256) != 0 ? uint32_t{kModeSha256} : 0;
}

uint32_t aes_mode(uint32_t algorithm, size_t key_length) {
    uint32_t mode = kModeAes;
    if ((algorithm & abi::kAlgorithmAesVariant) != 0) {
        mode |= kModeAesVariant;
    } else if ((algorithm & abi::kAlgorithmCounter) != 0) {
        mode |= kModeCounter;
    }
    if (key_length == 24) mode |= kModeAes192;
    if (key_length == 32) mode |= kModeAes256;
    return mode;
}

size_t aes_key_size(uint32_t mode) {
    if ((mode & kModeAes256) != 0) return 32;
    return (mode & kModeAes192) != 0 ? 24 : 16;
}

// The counter block as two numbers.
struct Counter {
    uint64_t high;
    uint64_t low;

    static uint64_t load(const uint8_t* at) { return uint64_t{load_be32(at)} << 32 | load_be32(at + 4); }
    explicit Counter(const Block& block) : high(load(block.data())), low(load(&block[8])) {}

    void store_and_step(uint8_t* at) {
        const uint64_t words[]{__builtin_bswap64(high), __builtin_bswap64(low)};
        __builtin_memcpy(at, words, sizeof words);
        if (++low == 0) ++high;
    }
};

}  // namespace

uint32_t crypto_mode(uint32_t algorithm, size_t key_length) {
    uint32_t mode = hash_mode(algorithm);
    if ((algorithm & abi::kAlgorithmCbc) != 0) mode |= kModeCbc;
    if ((algorithm & abi::kAlgorithmAes) != 0) return mode | aes_mode(algorithm, key_length);
    if ((algorithm & abi::kAlgorithm3Des) == 0) return mode;
    return mode | (key_length == 3 * kDesKeySize ? kMode3Des | kModeThreeKeys : kMode3Des);
}

void add_keystream(MutableBytes data, Bytes keystream) {
    size_t at = 0;
    for (; at + sizeof(Block) <= data.size(); at += sizeof(Block)) {
        uint64_t words[2];
        uint64_t key[2];
        __builtin_memcpy(words, &data[at], sizeof words);
        __builtin_memcpy(key, &keystream[at], sizeof key);
        words[0] ^= key[0];
        words[1] ^= key[1];
        __builtin_memcpy(&data[at], words, sizeof words);
    }
    for (; at < data.size(); ++at) data[at] ^= keystream[at];
}

bool Cipher::set_key(uint32_t mode, Bytes key) {
    Secret<std::array<uint8_t, 32>> padded;
    copy_bytes(padded, key);

    mode_ = mode;
    if ((mode & kModeAes) != 0) {
        key_.reset(gwk_cipher_create(GWK_AES, padded.data(), aes_key_size(mode)));
    } else if ((mode & kMode3Des) != 0) {
        // With two keys the first is also the third.
        if ((mode & kModeThreeKeys) == 0) copy_bytes({&padded[2 * kDesKeySize], kDesKeySize}, padded);
        key_.reset(gwk_cipher_create(GWK_3DES, padded.data(), 3 * kDesKeySize));
    } else {
        key_.reset(gwk_cipher_create(GWK_DES, padded.data(), kDesKeySize));
    }
    return has_key();
}

bool Cipher::run_blocks(Direction direction, MutableBytes blocks) const {
    const auto operation = direction == Direction::kEncrypt ? gwk_cipher_encrypt : gwk_cipher_decrypt;
    return has_key() && operation(key_.get(), blocks.data(), blocks.size());
}

// NIST SP 800-38A section 6.2.
bool Cipher::run_chained(Direction direction, MutableBytes blocks, Block chain) const {
    const size_t size = crypto_get_blksize(mode_);
    for (; !blocks.empty(); blocks = blocks.subspan(size)) {
        const MutableBytes block = blocks.first(size);
        if (direction == Direction::kEncrypt) {
            add_keystream(block, chain);
            if (!run_blocks(direction, block)) return false;
            copy_bytes(chain, block);
        } else {
            const Block previous = chain;
            copy_bytes(chain, block);
            if (!run_blocks(direction, block)) return false;
            add_keystream(block, previous);
        }
    }
    return true;
}

bool Cipher::run_counter(MutableBytes data, Block counter) const {
    Counter next{counter};
    std::array<uint8_t, kKeystreamPiece> keystream;
    do {
        const MutableBytes piece = data.first(std::min(data.size(), keystream.size()));
        size_t filled = 0;
        for (; filled < piece.size(); filled += counter.size()) next.store_and_step(&keystream[filled]);
        if (!run_blocks(Direction::kEncrypt, {keystream.data(), filled})) return false;
        add_keystream(piece, keystream);
        gwk_wipe(keystream.data(), filled);
        data = data.subspan(piece.size());
    } while (!data.empty());
    return true;
}

bool Cipher::run(Direction direction, MutableBytes data, MutableBytes iv) const {
    const size_t size = crypto_get_blksize(mode_);
    const MutableBytes blocks = data.first(data.size() / size * size);
    const Bytes last = blocks.last(std::min(size, blocks.size()));

    Block start{};
    copy_bytes(start, iv);
    if (direction == Direction::kDecrypt) copy_bytes(iv, last);

    bool done = false;
    if ((mode_ & kModeCounter) != 0) {
        done = run_counter(data, start);
    } else {
        done = (mode_ & kModeCbc) != 0 ? run_chained(direction, blocks, start) : run_blocks(direction, blocks);
    }
    if (done && direction == Direction::kEncrypt) copy_bytes(iv, last);
    return done;
}

bool Hmac::set_key(uint32_t mode, Bytes key) {
    gwk_algorithm hash = GWK_SHA1;
    if ((mode & kModeMd5) != 0) hash = GWK_MD5;
    if ((mode & kModeSha256) != 0) hash = GWK_SHA256;
    key_.reset(gwk_hmac_create(hash, key.data(), key.size()));
    return key_ != nullptr;
}

bool Hmac::compute(Bytes data, Digest& digest) const {
    return key_ != nullptr && gwk_hmac_digest(key_.get(), data.data(), data.size(), digest.data());
}

}  // namespace gw::relay
