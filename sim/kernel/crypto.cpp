// The crypto engine, on OpenSSL's libcrypto.
#include "kmod/kernel/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "sim/kernel/allocations.h"
#include "sim/kernel/locks.h"
#include "sim/kernel/machine.h"

// Freeing a context wipes its key.
struct gwk_cipher {
    using Context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
    // A context is keyed for one direction, so each cipher keeps two, both keyed by make_cipher
    // from the same key.
    Context encryption{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
    Context decryption{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
};

struct gwk_hmac {
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context;
};

namespace gw::sim::kernel {
namespace {

constexpr gwk_crypto_engine kEngine{"openssl", GWK_MD5 | GWK_SHA1 | GWK_SHA256 | GWK_DES | GWK_3DES | GWK_AES};

std::atomic<int> operations_left{-1};

// Spends one operation and tells whether it may succeed. After fail_crypto_after(1) the first call
// reads 1, lowers it to 0 and returns true; the next reads 0 and returns false. A negative count
// is left alone and so sets no limit.
bool engine_works() {
    const int left = operations_left.load(std::memory_order_relaxed);
    if (left > 0) --operations_left;
    return left != 0;
}

// Null stands for a pair of algorithm and key length that isn't offered, and make_cipher turns it
// into a failed creation. GWK_DES ends here too when its key isn't 8 bytes long.
const EVP_CIPHER* cipher_type(gwk_algorithm algorithm, size_t key_length) {
    if (algorithm == GWK_3DES && key_length == 24) return EVP_des_ede3_ecb();
    if (algorithm == GWK_AES && key_length == 16) return EVP_aes_128_ecb();
    if (algorithm == GWK_AES && key_length == 24) return EVP_aes_192_ecb();
    if (algorithm == GWK_AES && key_length == 32) return EVP_aes_256_ecb();
    return nullptr;
}

// Padding is off because run_blocks makes no final call: with padding on, decryption would hold
// back the last block.
bool set_key(const gwk_cipher::Context& context, const EVP_CIPHER* type, const uint8_t* key, bool encrypt) {
    return EVP_CipherInit_ex(context.get(), type, nullptr, key, nullptr, encrypt) == 1 &&
           EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1;
}

gwk_cipher* make_cipher(const EVP_CIPHER* type, const uint8_t* key) {
    auto cipher = std::make_unique<gwk_cipher>();
    const bool keyed = type != nullptr && set_key(cipher->encryption, type, key, true) &&
                       set_key(cipher->decryption, type, key, false);
    // The allocation is counted last, so a failed keying leaves the count untouched. On either
    // failure the unique_ptr still owns the cipher and frees both contexts.
    return keyed && count_allocation() ? cipher.release() : nullptr;
}

bool run_blocks(const gwk_cipher::Context& context, uint8_t* blocks, size_t size) {
    int done = 0;
    // The output replaces the input. The size has to be a multiple of the cipher's block: 20 bytes
    // with AES give done = 16, which counts as a failure.
    return engine_works() && EVP_CipherUpdate(context.get(), blocks, &done, blocks, static_cast<int>(size)) == 1 &&
           static_cast<size_t>(done) == size;
}

const char* hash_name(gwk_algorithm hash) {
    if (hash == GWK_MD5) return "MD5";
    return hash == GWK_SHA256 ? "SHA256" : "SHA1";
}

}  // namespace

void fail_crypto_after(int count) { operations_left = count; }

}  // namespace gw::sim::kernel

using namespace gw::sim::kernel;

const gwk_crypto_engine* gwk_crypto_query(uint32_t wanted) {
    might_sleep(__func__);
    // One wanted bit outside the capabilities refuses the query before engine_works can spend an
    // operation on it.
    return (wanted & ~kEngine.capabilities) == 0 && engine_works() ? &kEngine : nullptr;
}

void gwk_crypto_release() { might_sleep(__func__); }

gwk_cipher* gwk_cipher_create(gwk_algorithm algorithm, const uint8_t* key, size_t length) {
    if (algorithm != GWK_DES || length != 8) return make_cipher(cipher_type(algorithm, length), key);

    // OpenSSL's default provider has no single DES, but 3DES with three equal keys is the same.
    std::array<uint8_t, 24> tripled{};
    // The length is 8 here, so bytes 0, 8 and 16 all take key[0].
    for (size_t i = 0; i < tripled.size(); ++i) tripled[i] = key[i % length];
    gwk_cipher* const cipher = make_cipher(EVP_des_ede3_ecb(), tripled.data());
    // The copy of the key has to go whether or not the creation succeeded.
    gwk_wipe(tripled.data(), tripled.size());
    return cipher;
}

void gwk_cipher_destroy(gwk_cipher* cipher) {
    if (cipher != nullptr) count_release();
    delete cipher;
}

bool gwk_cipher_encrypt(gwk_cipher* cipher, uint8_t* blocks, size_t size) {
    return run_blocks(cipher->encryption, blocks, size);
}

bool gwk_cipher_decrypt(gwk_cipher* cipher, uint8_t* blocks, size_t size) {
    return run_blocks(cipher->decryption, blocks, size);
}

gwk_hmac* gwk_hmac_create(gwk_algorithm hash, const uint8_t* key, size_t length) {
    const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> type{EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free};
    if (type == nullptr) return nullptr;

    // OpenSSL takes the digest's name through a non-const pointer, hence the string, which must
    // live until EVP_MAC_init has read it.
    std::string name = hash_name(hash);
    const OSSL_PARAM parameters[]{OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name.data(), 0),
                                  OSSL_PARAM_construct_end()};
    // The new context holds its own reference to the algorithm, so `type` can be freed on return.
    std::unique_ptr<gwk_hmac> hmac{new gwk_hmac{{EVP_MAC_CTX_new(type.get()), EVP_MAC_CTX_free}}};
    const bool keyed = hmac->context != nullptr && EVP_MAC_init(hmac->context.get(), key, length, parameters) == 1;
    return keyed && count_allocation() ? hmac.release() : nullptr;
}

void gwk_hmac_destroy(gwk_hmac* hmac) {
    if (hmac != nullptr) count_release();
    delete hmac;
}

bool gwk_hmac_digest(gwk_hmac* hmac, const uint8_t* data, size_t size, uint8_t digest[GWK_DIGEST_MAX]) {
    EVP_MAC_CTX* const context = hmac->context.get();
    size_t length = 0;
    // A null key restarts the computation with the key given at creation, so one context serves
    // many digests in turn.
    return engine_works() && EVP_MAC_init(context, nullptr, 0, nullptr) == 1 &&
           EVP_MAC_update(context, data, size) == 1 && EVP_MAC_final(context, digest, &length, GWK_DIGEST_MAX) == 1;
}

// Unlike memcmp, the time taken doesn't depend on where the two differ.
bool gwk_secrets_equal(const void* one, const void* other, size_t size) { return CRYPTO_memcmp(one, other, size) == 0; }

void gwk_wipe(void* memory, size_t size) { explicit_bzero(memory, size); }
