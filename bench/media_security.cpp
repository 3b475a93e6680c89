// What SRTP costs a voice packet on its whole way through the relay, and the module's own ARIA.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>

#include "bench/figures.h"
#include "kmod/netfwd/relay/packet_hooks.h"
#include "kmod/netfwd/relay/security/aria.h"
#include "sim/kernel/interfaces.h"
#include "sim/kernel/machine.h"
#include "sim/kernel/packets.h"
#include "tests/support/relay_traffic.h"
#include "tests/support/security_records.h"

namespace gw::bench {
namespace {

using namespace gw::test;
using sim::kernel::Interface;

constexpr uint32_t kSsrc = 0x11223344;
constexpr size_t kHeaderSize = 12;

// `prepare` makes the packet the next of its stream.
template <typename Prepare>
void relay_stream(benchmark::State& state, const abi::relay_node_req& node, const abi::srtp_sa_req& context,
                  Prepare prepare) {
    sim::kernel::take_log();
    if (if_init() != 0) return state.SkipWithError("netfwd did not load");
    const bool ready = create_heads(1) && netfwd_command(abi::IOCTL_ADD_NODE, node) == 0 &&
                       netfwd_command(abi::IOCTL_SET_SRTP, context) == 0;

    const bool outward = node.device == abi::NODE_DEV_NET;
    const Interface out = outward ? Interface::kEth0 : Interface::kEth1;
    const size_t frame_size = outward ? 42 + 182 : 42 + 172;
    benchmark::IterationCount sent = 0;
    sim::kernel::on_transmit(out, [&](Bytes frame) { sent += frame.size() == frame_size ? 1 : 0; });

    gwk_packet* const packet =
        sim::kernel::make_packet(ip_frame({}), udp_datagram(lan_side(), dsp_side(), rtp_packet()));
    gwk_netdev* const lan = &sim::kernel::device_of(Interface::kEth0);
    for ([[maybe_unused]] auto round : state) {
        prepare(*packet);
        relay::if_prerouting_fn(packet, lan);
    }
    if (!ready || sent != state.iterations()) state.SkipWithError("not every packet was relayed");

    sim::kernel::on_transmit(out, {});
    gwk_packet_free(packet);
    if_exit();
}

void srtp_protect(benchmark::State& state) {
    constexpr size_t kSequenceOffset = 28 + 2;
    relay_stream(state, transmit_node(),
                 srtp_record(abi::kSrtpTransmit, {kPeer.address, kPeer.port}, standard_keys(), kSsrc),
                 [sequence = uint16_t{0}](gwk_packet& packet) mutable {
                     store_be16(&packet.bytes()[kSequenceOffset], ++sequence);
                 });
}

// The packet is deciphered in place, so the figure includes a copy. A bound context lets the stream begin again.
void srtp_verify(benchmark::State& state) {
    sim::far_party::Srtp peer{standard_keys()};
    std::vector<Buffer> datagrams;
    for (uint16_t sequence = 0; sequence < 64; ++sequence) {
        datagrams.push_back(udp_datagram(kPeer, lan_side(), peer.protect(rtp_packet(sequence)).value_or(Buffer{})));
    }
    relay_stream(state, receive_node(), srtp_record(0, {kBoardAddress, lan_side().port}, standard_keys(), kSsrc),
                 [&datagrams, next = size_t{0}](gwk_packet& packet) mutable {
                     sim::kernel::replace_data(packet, datagrams[next++ % 64]);
                 });
}

// Keyed once; each packet has its own counter block.
class CounterMode {
public:
    explicit CounterMode(const EVP_CIPHER* type) {
        EVP_EncryptInit_ex(context_.get(), type, nullptr, counting(16).data(), nullptr);
    }

    void run(MutableBytes data) {
        int length = 0;
        ++counter_[13];
        EVP_EncryptInit_ex(context_.get(), nullptr, nullptr, nullptr, counter_.data());
        EVP_EncryptUpdate(context_.get(), data.data(), &length, data.data(), static_cast<int>(data.size()));
    }

private:
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context_{EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free};
    std::array<uint8_t, 16> counter_{};
};

void openssl_aes_hmac(benchmark::State& state) {
    const std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> type{EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free};
    const std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> hmac{EVP_MAC_CTX_new(type.get()), EVP_MAC_CTX_free};
    char hash[] = "SHA1";
    const OSSL_PARAM parameters[]{OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, hash, 0),
                                  OSSL_PARAM_construct_end()};
    EVP_MAC_init(hmac.get(), counting(20).data(), 20, parameters);

    CounterMode aes{EVP_aes_128_ctr()};
    Buffer packet = rtp_packet() + Buffer(4);  // with the roll-over counter
    std::array<uint8_t, 20> digest{};
    for ([[maybe_unused]] auto round : state) {
        size_t length = 0;
        aes.run(MutableBytes{packet}.subspan(kHeaderSize, 160));
        EVP_MAC_init(hmac.get(), nullptr, 0, nullptr);
        EVP_MAC_update(hmac.get(), packet.data(), packet.size());
        EVP_MAC_final(hmac.get(), digest.data(), &length, digest.size());
    }
}

void aria_ctr(benchmark::State& state) {
    relay::AriaKey key;
    if (!relay::aria_keysetupenc(counting(16), key)) return state.SkipWithError("no key");
    Buffer data = counting(160);
    relay::Block counter{};
    for ([[maybe_unused]] auto round : state) {
        ++counter[13];
        relay::crypto_aria_icm(data, counter, key);
    }
}

void openssl_aria_ctr(benchmark::State& state) {
    CounterMode aria{EVP_aria_128_ctr()};
    Buffer data = counting(160);
    for ([[maybe_unused]] auto round : state) aria.run(data);
}

BENCHMARK(srtp_protect);
BENCHMARK(srtp_verify);
BENCHMARK(openssl_aes_hmac);
BENCHMARK(aria_ctr);
BENCHMARK(openssl_aria_ctr);
const Comparison protecting{"srtp_protect", "openssl_aes_hmac", 1.5};
const Comparison verifying{"srtp_verify", "openssl_aes_hmac", 1.5};
const Comparison aria{"aria_ctr", "openssl_aria_ctr", 1.0};

}  // namespace
}  // namespace gw::bench
