// DES and triple DES (FIPS 46-3, FIPS 81). The link has no message that uses them.
#pragma once

#include <optional>

#include "common/bytes.h"

namespace gw::syslink {

using DesBlock = std::array<uint8_t, 8>;
using DesSchedule = std::array<uint64_t, 16>;

enum class DesDirection : uint8_t { kEncrypt, kDecrypt };

[[nodiscard]] bool des_has_odd_parity(const DesBlock& key);

// The four weak and twelve semi-weak keys of FIPS 74 section 3.6.
[[nodiscard]] bool des_is_weak_key(const DesBlock& key);

// None for a key that fails either check.
[[nodiscard]] std::optional<DesSchedule> des_key_schedule(const DesBlock& key);

// In place, over the whole blocks of `data`; bytes behind the last one stay as they are.
void des_ecb(const DesSchedule& key, DesDirection direction, MutableBytes data);
void des_cbc(const DesSchedule& key, const DesBlock& iv, DesDirection direction, MutableBytes data);
void des_ede3_cbc(const std::array<DesSchedule, 3>& keys, const DesBlock& iv, DesDirection direction,
                  MutableBytes data);

}  // namespace gw::syslink
