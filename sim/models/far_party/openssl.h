// OpenSSL's ciphers and HMAC, a message at a time. They end the program if OpenSSL refuses.
#pragma once

#include <string>

#include "sim/models/far_party/rtp.h"

namespace gw::sim::far_party::openssl {

// By OpenSSL's names, such as "aes-128-ctr" and "des-ede3-cbc". No padding is added or removed.
[[nodiscard]] Octets encrypt(const std::string& cipher, Bytes key, Bytes iv, Bytes data);
[[nodiscard]] Octets decrypt(const std::string& cipher, Bytes key, Bytes iv, Bytes data);

[[nodiscard]] Octets hmac(const std::string& hash, Bytes key, Bytes data);

[[nodiscard]] Octets random_bytes(size_t count);

}  // namespace gw::sim::far_party::openssl
