// The block cipher ARIA (RFC 5794), which the crypto engine lacks, and its counter mode (RFC 8269 section 2.1).
#pragma once

#include "kmod/netfwd/relay/security/engine.h"

namespace gw::relay {

struct AriaKey {
    std::array<std::array<uint32_t, 4>, 17> round_keys{};
    unsigned rounds = 0;  // 12, 14 or 16; 0 without a key
};

// False unless the key has 16, 24 or 32 bytes. With the second schedule aria_encrypt() decrypts.
[[nodiscard]] bool aria_keysetupenc(Bytes key, AriaKey& schedule);
[[nodiscard]] bool aria_keysetupdec(Bytes key, AriaKey& schedule);

[[nodiscard]] Block aria_encrypt(const Block& block, const AriaKey& key);

// In place. The counter's last two bytes go up, and wrap by themselves, with each whole block.
void crypto_aria_icm(MutableBytes data, Block& counter, const AriaKey& key);

}  // namespace gw::relay
