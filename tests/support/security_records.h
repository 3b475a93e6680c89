// The records that set up SRTP and ESP, made from the far party's keys.
#pragma once

#include <numeric>

#include "common/abi/netfwd_crypto.h"
#include "common/abi/netfwd_srtp.h"
#include "sim/models/far_party/esp.h"
#include "sim/models/far_party/srtp.h"
#include "tests/support/bytes.h"

namespace gw::test {

using sim::far_party::EspKeys;
using sim::far_party::SrtpKeys;

// Counts up from first and wraps after 255, so counting(3, 0xFE) gives FE FF 00. Neighbouring
// bytes differ, which makes a shifted or swapped byte show in a comparison.
inline Buffer counting(size_t size, uint8_t first = 0) {
    Buffer bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// RFC 3711 appendix B.3.
inline SrtpKeys standard_keys() {
    return {hex("E1F97A0D3E018BE0D64FA32C06DE4139"), hex("0EC675AD498AFEEBB6960B3AABE6")};
}

// Adds a context. An SSRC other than 0 binds it.
inline abi::srtp_sa_req srtp_record(uint32_t flags, abi::SocketAddress destination, const SrtpKeys& keys,
                                    uint32_t ssrc = 0) {
    // Here 0 means that no SSRC was given, so a context cannot be bound to SSRC 0 itself.
    abi::srtp_sa_req request{.flags = ssrc == 0 ? flags : flags | abi::kSrtpSsrcGiven};
    abi::SrtpContext& context = request.context;
    context.destination = destination;
    context.ssrc = ssrc;
    context.add = 1;
    context.cipher = abi::kSrtpCipherCounter;
    context.authentication = abi::kSrtpAuthenticationHmacSha1;
    context.family_marker = abi::kSrtpFamilyMarker;
    // A family other than "aria" is entered as AES.
    context.family = keys.family == "aria" ? abi::kSrtpFamilyAria : abi::kSrtpFamilyAes;
    // Each length is what copy_bytes returns for the array beside it, so the two cannot drift
    // apart.
    context.key_length = copy_bytes(context.key, keys.master_key);
    context.salt_length = copy_bytes(context.salt, keys.master_salt);
    context.mki_length = copy_bytes(context.mki, keys.mki);
    context.tag_length = keys.tag_length;
    context.window = 128;
    return request;
}

inline abi::esp_sa_req esp_record(uint32_t flags, abi::SocketAddress destination, const EspKeys& keys) {
    abi::esp_sa_req request{.flags = flags | abi::kEspInUdp};
    abi::EspAssociation& association = request.association;
    association.local = destination;
    association.spi = keys.spi;
    // The block size alone picks the cipher: 16 gives AES, another value 3DES, both in CBC mode.
    // The key's length has no say, so keys with a 32-byte key still need block_size 16 to count as
    // AES.
    association.algorithm = (keys.block_size == 16 ? abi::kAlgorithmAes : abi::kAlgorithm3Des) | abi::kAlgorithmCbc;
    association.key_length = static_cast<int32_t>(copy_bytes(association.key, keys.key));
    association.iv_length = static_cast<int32_t>(keys.block_size);
    return request;
}

}  // namespace gw::test
