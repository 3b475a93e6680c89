// Sealing the largest packet and checking it again, beside a common keyed hash over the same bytes.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include "app/core/settings.h"
#include "app/syslink/authenticator.h"
#include "bench/figures.h"

namespace gw::bench {
namespace {

using namespace syslink;

std::array<uint8_t, kMaxDatagram> largest_command() {
    std::array<uint8_t, kMaxDatagram> datagram{};
    ByteWriter out{datagram};
    // The header announces the greatest payload, and the loop below fills all the room that is
    // left. The bytes vary with that room: with 100 bytes left, 700 is cut to 188.
    PtPktHeader{PT_PROT_VERSION, kSenderKorb, 0x21, PT_PKT_FLAG_NEED_ACK, kMaxPayload, 1, kNoReference}.write(out);
    while (out.room() > 0) out.u8(static_cast<uint8_t>(out.room() * 7));
    return datagram;
}

void link_seal_and_check_1020(benchmark::State& state) {
    core::load_settings();
    // After this error the loop over `state` runs no round, so nothing is sealed without the
    // constants.
    if (!load_link_constants()) state.SkipWithError("the link's constants are missing");

    const Endpoint source{ipv4(10, 10, 10, 2), PT_SIG_PORT};
    auto datagram = largest_command();
    for ([[maybe_unused]] auto iteration : state) {
        // Each round seals the same buffer again in place. Checksum and MAC are both written
        // before the check, which gets the same source address as the MAC.
        ptPktTxSetChecksum(datagram);
        ptPktTxSetMAC(datagram, source.address);
        if (!ptPktRxCheckPktValidity({datagram, source})) state.SkipWithError("the packet does not verify");
    }
}

void siphash_twice_1020(benchmark::State& state) {
    const auto datagram = largest_command();
    const std::array<uint8_t, crypto_shorthash_KEYBYTES> key{1};
    std::array<uint8_t, crypto_shorthash_BYTES> tag{};
    for ([[maybe_unused]] auto iteration : state) {
        // Hashed twice, once for the sealing and once for the checking that it stands beside.
        crypto_shorthash(tag.data(), datagram.data(), datagram.size(), key.data());
        crypto_shorthash(tag.data(), datagram.data(), datagram.size(), key.data());
    }
}

BENCHMARK(link_seal_and_check_1020)->Apply(least_of_repetitions);
BENCHMARK(siphash_twice_1020)->Apply(least_of_repetitions);
// Without a goal, the table shows the ratio and passes no verdict on it.
const Comparison seal{"link_seal_and_check_1020", "siphash_twice_1020"};

}  // namespace
}  // namespace gw::bench
