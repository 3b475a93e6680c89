// The protection that a connect command asks for, and the keys that it is to use.
#pragma once

#include <optional>
#include <variant>

#include "app/callctl/gwlnk/ies.h"

namespace gw::callctl {

// GWS_IE_CIPHER. All work in CBC mode.
enum class Cipher : uint8_t { kDes = 1, kTripleDes = 2, kAes128 = 3, kAes192 = 4, kAes256 = 5 };

using MediaKey = std::array<uint8_t, 24>;

struct Unprotected {};

// Protection was asked for, but there is no key: the stream must not run.
struct MissingKey {};

// For AES_CM_128_HMAC_SHA1_80 (RFC 3711 section 5, RFC 4568 section 6.2.1).
struct SrtpKey {
    std::array<uint8_t, 16> master_key{};
    std::array<uint8_t, 14> master_salt{};

    bool operator==(const SrtpKey&) const = default;
};

struct EspKey {
    uint32_t spi = 0;
    bool in_udp = false;
    bool triple_des = false;  // else single DES, with the first 8 bytes
    MediaKey material{};

    bool operator==(const EspKey&) const = default;
};

using Protection = std::variant<Unprotected, MissingKey, SrtpKey, EspKey>;

// Logs the reason for a MissingKey. The address is in host order.
[[nodiscard]] Protection choose_protection(IeList ies, uint32_t far_address);

enum class CipherDirection : uint8_t { kDecrypt, kEncrypt };

// One operation of netfwd's crypto engine on whole blocks, in place. The key is padded with zeros to the cipher's
// length; of `iv` 8 bytes are used.
[[nodiscard]] bool vm_VpnMakeKey(MutableBytes data, Bytes key, Bytes iv, Cipher cipher, CipherDirection direction);

}  // namespace gw::callctl
