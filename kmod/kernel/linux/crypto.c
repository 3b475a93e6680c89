/*
 * The crypto engine, on the kernel's software algorithms.
 *
 * Keys are made under the packet lock, where no transform can be allocated. So the ciphers are the library forms, whose
 * schedules are plain memory, and all HMAC keys share one transform for each hash and keep their own two states of it.
 */
#include "kmod/kernel/crypto.h"

#include <crypto/aes.h>
#include <crypto/algapi.h>
#include <crypto/des.h>
#include <crypto/hash.h>
#include <crypto/hmac.h>

static const struct gwk_crypto_engine engine = {"linux",
                                                GWK_MD5 | GWK_SHA1 | GWK_SHA256 | GWK_DES | GWK_3DES | GWK_AES};

static struct {
    enum gwk_algorithm algorithm;
    const char* name;
    struct crypto_shash* transform;
} hashes[] = {{GWK_MD5, "md5"}, {GWK_SHA1, "sha1"}, {GWK_SHA256, "sha256"}};

const struct gwk_crypto_engine* gwk_crypto_query(uint32_t wanted) {
    size_t i;

    if (wanted & ~engine.capabilities) return NULL;
    for (i = 0; i < ARRAY_SIZE(hashes); ++i) {
        struct crypto_shash* transform = crypto_alloc_shash(hashes[i].name, 0, 0);

        if (IS_ERR(transform)) {
            gwk_crypto_release();
            return NULL;
        }
        hashes[i].transform = transform;
    }
    return &engine;
}

void gwk_crypto_release(void) {
    size_t i;

    for (i = 0; i < ARRAY_SIZE(hashes); ++i) {
        crypto_free_shash(hashes[i].transform);
        hashes[i].transform = NULL;
    }
}

struct gwk_cipher {
    enum gwk_algorithm algorithm;
    union {
        struct des_ctx des;
        struct des3_ede_ctx des3;
        struct crypto_aes_ctx aes;
    };
};

static int expand_key(struct gwk_cipher* cipher, const uint8_t* key, size_t length) {
    switch (cipher->algorithm) {
        case GWK_DES: return des_expand_key(&cipher->des, key, length);
        case GWK_3DES: return des3_ede_expand_key(&cipher->des3, key, length);
        case GWK_AES: return aes_expandkey(&cipher->aes, key, length);
        default: return -EINVAL;
    }
}

struct gwk_cipher* gwk_cipher_create(enum gwk_algorithm algorithm, const uint8_t* key, size_t length) {
    struct gwk_cipher* cipher = gwk_alloc(sizeof(*cipher));
    int result;

    if (!cipher) return NULL;
    cipher->algorithm = algorithm;
    result = expand_key(cipher, key, length);
    if (result == 0 || result == -ENOKEY) return cipher; /* a weak key is scheduled all the same */

    gwk_cipher_destroy(cipher);
    return NULL;
}

void gwk_cipher_destroy(struct gwk_cipher* cipher) {
    if (cipher) gwk_wipe(cipher, sizeof(*cipher));
    gwk_free(cipher);
}

static bool run_blocks(const struct gwk_cipher* cipher, bool encrypt, uint8_t* at, size_t size) {
    const size_t block = cipher->algorithm == GWK_AES ? AES_BLOCK_SIZE : DES_BLOCK_SIZE;

    for (; size >= block; at += block, size -= block) {
        if (cipher->algorithm == GWK_AES) {
            (encrypt ? aes_encrypt : aes_decrypt)(&cipher->aes, at, at);
        } else if (cipher->algorithm == GWK_3DES) {
            (encrypt ? des3_ede_encrypt : des3_ede_decrypt)(&cipher->des3, at, at);
        } else {
            (encrypt ? des_encrypt : des_decrypt)(&cipher->des, at, at);
        }
    }
    return size == 0;
}

bool gwk_cipher_encrypt(struct gwk_cipher* cipher, uint8_t* blocks, size_t size) {
    return run_blocks(cipher, true, blocks, size);
}

bool gwk_cipher_decrypt(struct gwk_cipher* cipher, uint8_t* blocks, size_t size) {
    return run_blocks(cipher, false, blocks, size);
}

/* The hash's states after the key's inner and outer block. */
struct gwk_hmac {
    struct crypto_shash* transform;
    uint8_t inner[HASH_MAX_STATESIZE] CRYPTO_MINALIGN_ATTR;
    uint8_t outer[HASH_MAX_STATESIZE] CRYPTO_MINALIGN_ATTR;
};

static bool hash_key_block(struct crypto_shash* transform, const uint8_t* key, size_t length, uint8_t pad,
                           void* state) {
    SHASH_DESC_ON_STACK(hash, transform);
    uint8_t block[GWK_HMAC_KEY_MAX]; /* the block size of all three hashes */
    bool done;

    memset(block, pad, sizeof(block));
    crypto_xor(block, key, length);
    hash->tfm = transform;
    done = !crypto_shash_init(hash) && !crypto_shash_update(hash, block, sizeof(block)) &&
           !crypto_shash_export(hash, state);
    gwk_wipe(block, sizeof(block));
    shash_desc_zero(hash);
    return done;
}

struct gwk_hmac* gwk_hmac_create(enum gwk_algorithm hash, const uint8_t* key, size_t length) {
    struct gwk_hmac* hmac = gwk_alloc(sizeof(*hmac));
    size_t i;

    if (!hmac) return NULL;
    for (i = 0; i < ARRAY_SIZE(hashes); ++i) {
        if (hashes[i].algorithm == hash) hmac->transform = hashes[i].transform;
    }
    if (hmac->transform && length <= GWK_HMAC_KEY_MAX &&
        hash_key_block(hmac->transform, key, length, HMAC_IPAD_VALUE, hmac->inner) &&
        hash_key_block(hmac->transform, key, length, HMAC_OPAD_VALUE, hmac->outer)) {
        return hmac;
    }
    gwk_hmac_destroy(hmac);
    return NULL;
}

void gwk_hmac_destroy(struct gwk_hmac* hmac) {
    if (hmac) gwk_wipe(hmac, sizeof(*hmac));
    gwk_free(hmac);
}

bool gwk_hmac_digest(struct gwk_hmac* hmac, const uint8_t* data, size_t size, uint8_t digest[GWK_DIGEST_MAX]) {
    SHASH_DESC_ON_STACK(hash, hmac->transform);
    bool done;

    hash->tfm = hmac->transform;
    done = !crypto_shash_import(hash, hmac->inner) && !crypto_shash_finup(hash, data, size, digest) &&
           !crypto_shash_import(hash, hmac->outer) &&
           !crypto_shash_finup(hash, digest, crypto_shash_digestsize(hash->tfm), digest);
    shash_desc_zero(hash);
    return done;
}

bool gwk_secrets_equal(const void* one, const void* other, size_t size) { return !crypto_memneq(one, other, size); }

void gwk_wipe(void* memory, size_t size) { memzero_explicit(memory, size); }
