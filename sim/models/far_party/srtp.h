// The far party's SRTP and SRTCP: RFC 3711 and RFC 8269, in counter mode with HMAC-SHA1, at key derivation rate 0.
//
//     party.set_transforms(srtp_sender(keys), srtp_receiver(keys));
#pragma once

#include <set>
#include <string>

#include "sim/models/far_party/far_party.h"

namespace gw::sim::far_party {

struct SrtpKeys {
    Octets master_key;           // 16, 24 or 32 bytes
    Octets master_salt;          // 14 bytes
    std::string family = "aes";  // or "aria"
    size_t tag_length = 10;
    Octets mki{};
};

// One direction of one stream. A packet that fails a check gives none and changes nothing.
class Srtp {
public:
    explicit Srtp(SrtpKeys keys) : keys_(std::move(keys)) {}

    // The indices go on.
    void change_keys(SrtpKeys keys) { keys_ = std::move(keys); }

    [[nodiscard]] std::optional<Octets> protect(Bytes rtp);
    [[nodiscard]] std::optional<Octets> unprotect(Bytes srtp);

    [[nodiscard]] std::optional<Octets> protect_rtcp(Bytes rtcp);
    [[nodiscard]] std::optional<Octets> unprotect_rtcp(Bytes srtcp);

    // Section 4.3.1.
    [[nodiscard]] Octets session_key(uint8_t label, size_t length) const;

private:
    [[nodiscard]] uint64_t estimate_index(uint16_t sequence) const;
    [[nodiscard]] Octets apply_keystream(Bytes packet, size_t header_size, uint8_t labels, uint32_t ssrc,
                                         uint64_t index) const;
    [[nodiscard]] Octets trailer(Octets authenticated, uint8_t labels, std::optional<uint64_t> rtp_index) const;

    SrtpKeys keys_;
    std::set<uint64_t> rtp_seen_;
    std::set<uint32_t> rtcp_seen_;
    uint32_t next_rtcp_index_ = 0;
};

[[nodiscard]] Transform srtp_sender(const SrtpKeys& keys);
[[nodiscard]] Transform srtp_receiver(const SrtpKeys& keys);

}  // namespace gw::sim::far_party
