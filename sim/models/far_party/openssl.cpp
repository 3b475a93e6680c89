/*
 * Passes one message at a time through OpenSSL's ciphers, HMAC and random generator, and aborts
 * when a call reports failure. Both cipher directions share run(), which makes a fresh context
 * each time, so nothing carries over between calls.
 */
#include "sim/models/far_party/openssl.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace gw::sim::far_party::openssl {
namespace {

void require(bool done, const std::string& what) {
    if (done) return;
    std::fprintf(stderr, "far party: OpenSSL refuses %s\n", what.c_str());
    std::abort();
}

Octets run(const std::string& cipher, Bytes key, Bytes iv, Bytes data, bool encrypting) {
    const EVP_CIPHER* const type = EVP_get_cipherbyname(cipher.c_str());
    // OpenSSL gets bare pointers and reads as many bytes as the cipher needs, so the lengths are
    // checked here. A longer IV is accepted, and its extra bytes are not used.
    require(type != nullptr && std::ssize(key) == EVP_CIPHER_get_key_length(type) &&
                std::ssize(iv) >= EVP_CIPHER_get_iv_length(type),
            cipher);

    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context{EVP_CIPHER_CTX_new(),
                                                                                  EVP_CIPHER_CTX_free};
    // An update may write more than its input by up to a block, so there is room for that until
    // the real length is known.
    Octets result(data.size() + EVP_MAX_BLOCK_LENGTH);
    int length = 0;
    // With padding off, whole blocks come out of the update and no final call is needed. A block
    // mode would hold back an incomplete last block, so its callers must pass whole blocks;
    // counter mode takes any length.
    require(
        EVP_CipherInit_ex(context.get(), type, nullptr, key.data(), iv.data(), encrypting) == 1 &&
            EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
            EVP_CipherUpdate(context.get(), result.data(), &length, data.data(), static_cast<int>(data.size())) == 1,
        cipher);
    result.resize(length);
    return result;
}

}  // namespace

Octets encrypt(const std::string& cipher, Bytes key, Bytes iv, Bytes data) { return run(cipher, key, iv, data, true); }
Octets decrypt(const std::string& cipher, Bytes key, Bytes iv, Bytes data) { return run(cipher, key, iv, data, false); }

Octets hmac(const std::string& hash, Bytes key, Bytes data) {
    Octets digest(EVP_MAX_MD_SIZE);
    unsigned length = 0;
    require(HMAC(EVP_get_digestbyname(hash.c_str()), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                 digest.data(), &length) != nullptr,
            hash);
    digest.resize(length);
    return digest;
}

Octets random_bytes(size_t count) {
    Octets bytes(count);
    require(RAND_bytes(bytes.data(), static_cast<int>(count)) == 1, "random bytes");
    return bytes;
}

}  // namespace gw::sim::far_party::openssl
