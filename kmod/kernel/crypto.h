/*
 * The crypto engine: block ciphers and keyed hashes. The modes of operation are the module's own.
 *
 * Only the query and its release sleep. A key is scheduled once, when its object is created, and wiped when that is
 * destroyed. An object serves one caller at a time.
 */
#pragma once

#include "kmod/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Numbered as the algorithm word of the crypto commands is. */
enum gwk_algorithm {
    GWK_MD5 = 0x400,
    GWK_SHA1 = 0x800,
    GWK_SHA256 = 0x1000,
    GWK_DES = 0x8000,
    GWK_3DES = 0x10000,
    GWK_AES = 0x100000
};

struct gwk_crypto_engine {
    const char* name;
    uint32_t capabilities;
};

/* Holds an engine that offers all the wanted algorithms, until it is released; null when there is none. */
const struct gwk_crypto_engine* gwk_crypto_query(uint32_t wanted) GWK_CHECK_RESULT;
void gwk_crypto_release(void);

/* The key has 8 bytes for DES, 24 for 3DES, and 16, 24 or 32 for AES; weak keys pass. Null when there is no memory. */
struct gwk_cipher;
struct gwk_cipher* gwk_cipher_create(enum gwk_algorithm algorithm, const uint8_t* key, size_t length) GWK_CHECK_RESULT;
void gwk_cipher_destroy(struct gwk_cipher* cipher);

/* Whole blocks, each on its own and in place. False when the engine fails. */
bool gwk_cipher_encrypt(struct gwk_cipher* cipher, uint8_t* blocks, size_t size) GWK_CHECK_RESULT;
bool gwk_cipher_decrypt(struct gwk_cipher* cipher, uint8_t* blocks, size_t size) GWK_CHECK_RESULT;

enum { GWK_HMAC_KEY_MAX = 64, GWK_DIGEST_MAX = 32 };

/* RFC 2104. Null when there is no memory. */
struct gwk_hmac;
struct gwk_hmac* gwk_hmac_create(enum gwk_algorithm hash, const uint8_t* key, size_t length) GWK_CHECK_RESULT;
void gwk_hmac_destroy(struct gwk_hmac* hmac);

/* Writes only as many bytes as the hash gives. False when the engine fails. */
bool gwk_hmac_digest(struct gwk_hmac* hmac, const uint8_t* data, size_t size,
                     uint8_t digest[GWK_DIGEST_MAX]) GWK_CHECK_RESULT;

/* Takes the same time wherever the two differ. */
bool gwk_secrets_equal(const void* one, const void* other, size_t size);

/* Zeroes memory even if nothing will read it again. */
void gwk_wipe(void* memory, size_t size);

#ifdef __cplusplus
}
#endif
