// /dev/netfwdc: one-shot cipher operations and ESP associations. A negative length counts as 0.
#pragma once

#include "common/abi/netfwd.h"

namespace gw::abi {

inline constexpr unsigned IOCTL_CRYPTO_DATA = 100;   // crypto_data_req
inline constexpr unsigned IOCTL_SET_ESP = 101;       // esp_sa_req
inline constexpr unsigned IOCTL_CRYPTO_NOP = 102;    // 8 bytes, ignored
inline constexpr unsigned IOCTL_DEL_ESP = 103;       // esp_del_req
inline constexpr unsigned IOCTL_CRYPTO_DATA2 = 104;  // crypto_data2_req
inline constexpr unsigned IOCTL_SET_ESP2 = 105;      // esp_sa2_req

// The operation word.
inline constexpr uint32_t kCryptoEncrypt = 0x01;
inline constexpr uint32_t kCryptoDecrypt = 0x02;
inline constexpr uint32_t kCryptoCipher = 0x10;
inline constexpr uint32_t kCryptoHash = 0x20;
inline constexpr uint32_t kCryptoHmacKey = 0x40;

// The algorithm word: a mode in the low bits, and a cipher or hash.
inline constexpr uint32_t kAlgorithmModeMask = 0xF;
inline constexpr uint32_t kAlgorithmCbc = 0x2;
inline constexpr uint32_t kAlgorithmAesVariant = 0x4;
inline constexpr uint32_t kAlgorithmCounter = 0x8;
inline constexpr uint32_t kAlgorithmNull = 0x100;
inline constexpr uint32_t kAlgorithmMd5 = 0x400;
inline constexpr uint32_t kAlgorithmSha1 = 0x800;
inline constexpr uint32_t kAlgorithmSha256 = 0x1000;
inline constexpr uint32_t kAlgorithmDes = 0x8000;
inline constexpr uint32_t kAlgorithm3Des = 0x10000;
inline constexpr uint32_t kAlgorithmAes = 0x100000;

inline constexpr size_t kCryptoDataSize = 2048;

// How both one-shot records begin.
struct CipherRequest {
    uint32_t operation = 0;
    uint32_t algorithm = 0;
    std::array<uint8_t, kCryptoDataSize> data{};
    std::array<uint8_t, kCryptoDataSize> result{};
    int32_t data_length = 0;
    std::array<uint8_t, 64> key{};
    int32_t key_length = 0;
    std::array<uint8_t, 32> iv{};  // out: the chaining value for the next call
    int32_t iv_length = 0;
};
static_assert(sizeof(CipherRequest) == 4212 && offsetof(CipherRequest, iv) == 4176);

struct crypto_data_req {
    CipherRequest cipher{};
    std::array<uint8_t, 64> hmac_key{};
    int32_t hmac_key_length = 0;
    std::array<uint8_t, 128> digest{};
    int32_t digest_length = 0;
};
static_assert(sizeof(crypto_data_req) == 4412);

struct crypto_data2_req {
    CipherRequest cipher{};
    std::array<uint8_t, 32> hmac_key{};
    int32_t hmac_key_length = 0;
    std::array<uint8_t, kCryptoDataSize> hash_data{};
    std::array<uint8_t, 32> digest{};
    int32_t hash_data_length = 0;
    std::array<uint8_t, 16> counter{};
    int32_t counter_length = 0;
};
static_assert(sizeof(crypto_data2_req) == 6352 && offsetof(crypto_data2_req, digest) == 6296);

// Flags of the ESP records.
inline constexpr uint32_t kEspTransmit = 0x1;
inline constexpr uint32_t kEspInUdp = 0x2;
inline constexpr uint32_t kEspNat = 0x4;

struct EspAssociation {
    SocketAddress local{};  // where the protected packets go
    uint32_t spi = 0;
    uint32_t algorithm = 0;  // without a cipher: delete the association
    std::array<uint8_t, 64> key{};
    int32_t key_length = 0;
    int32_t iv_length = 0;
    std::array<uint8_t, 64> authentication_key{};
    int32_t authentication_key_length = 0;
    uint32_t unused = 0;
};

struct esp_sa_req {
    uint32_t flags = 0;
    EspAssociation association{};
};

struct esp_sa2_req {
    uint32_t flags = 0;
    SocketAddress remote{};
    EspAssociation association{};
};
static_assert(sizeof(esp_sa_req) == 164 && sizeof(esp_sa2_req) == 172);

struct esp_del_req {
    uint32_t flags = 0;
    uint32_t spi = 0;  // 0: every association of the list
};

}  // namespace gw::abi
