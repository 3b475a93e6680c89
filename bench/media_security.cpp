// What SRTP costs a voice packet on its whole way through the relay, beside the plain relay of the same stream with
// OpenSSL's AES-CTR and HMAC-SHA1 over the same bytes; and the module's own ARIA.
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
constexpr size_t kRtpSize = 172;  // as rtp_packet() makes it
constexpr size_t kTagSize = 10;
constexpr size_t kIpUdpSize = 20 + 8;
constexpr size_t kFrameHeaderSize = 14 + kIpUdpSize;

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

// What SRTP asks of OpenSSL for each packet: AES-CTR over the payload in place, and HMAC-SHA1 over the packet and its
// roll-over counter. Keyed once.
class Primitives {
public:
    Primitives() {
        char hash[] = "SHA1";
        const OSSL_PARAM parameters[]{OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, hash, 0),
                                      OSSL_PARAM_construct_end()};
        EVP_MAC_init(hmac_.get(), counting(20).data(), 20, parameters);
    }

    void run(MutableBytes rtp) {
        aes_.run(rtp.subspan(kHeaderSize));
        size_t length = 0;
        EVP_MAC_init(hmac_.get(), nullptr, 0, nullptr);
        EVP_MAC_update(hmac_.get(), rtp.data(), rtp.size());
        EVP_MAC_update(hmac_.get(), rollover_.data(), rollover_.size());
        EVP_MAC_final(hmac_.get(), digest_.data(), &length, digest_.size());
    }

private:
    std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> type_{EVP_MAC_fetch(nullptr, "HMAC", nullptr), EVP_MAC_free};
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> hmac_{EVP_MAC_CTX_new(type_.get()), EVP_MAC_CTX_free};
    CounterMode aes_{EVP_aes_128_ctr()};
    std::array<uint8_t, 4> rollover_{};
    std::array<uint8_t, 20> digest_{};
};

// One stream through the relay, each packet sent on with `sent_size` bytes of UDP payload. The stream is secured by
// `context`, or relayed as it comes when there is none. `prepare` makes the packet the next of its stream.
template <typename Prepare>
void relay_stream(benchmark::State& state, const abi::relay_node_req& node, const abi::srtp_sa_req* context,
                  size_t sent_size, Prepare prepare) {
    sim::kernel::take_log();
    if (if_init() != 0) return state.SkipWithError("netfwd did not load");
    const bool ready = create_heads(1) && netfwd_command(abi::IOCTL_ADD_NODE, node) == 0 &&
                       (context == nullptr || netfwd_command(abi::IOCTL_SET_SRTP, *context) == 0);

    const Interface out = node.device == abi::NODE_DEV_NET ? Interface::kEth0 : Interface::kEth1;
    benchmark::IterationCount sent = 0;
    sim::kernel::on_transmit(out, [&](Bytes frame) { sent += frame.size() == kFrameHeaderSize + sent_size ? 1 : 0; });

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

// The voice from the DSP, protected on its way to the far party; without a context, the primitives beside the relay.
void outgoing_stream(benchmark::State& state, const abi::srtp_sa_req* context) {
    constexpr size_t kSequenceOffset = kIpUdpSize + 2;
    Primitives primitives;
    relay_stream(state, transmit_node(), context, context != nullptr ? kRtpSize + kTagSize : kRtpSize,
                 [&primitives, context, sequence = uint16_t{0}](gwk_packet& packet) mutable {
                     store_be16(&packet.bytes()[kSequenceOffset], ++sequence);
                     if (context == nullptr) primitives.run(packet.bytes().subspan(kIpUdpSize, kRtpSize));
                 });
}

// The far party's voice, verified and deciphered on its way to the DSP. It is deciphered in place, so each packet is
// copied in first; a bound context lets the stream begin again. Without a context, the primitives beside the relay.
void incoming_stream(benchmark::State& state, const abi::srtp_sa_req* context) {
    sim::far_party::Srtp peer{standard_keys()};
    std::vector<Buffer> datagrams;
    for (uint16_t sequence = 0; sequence < 64; ++sequence) {
        datagrams.push_back(udp_datagram(kPeer, lan_side(), peer.protect(rtp_packet(sequence)).value_or(Buffer{})));
    }
    Primitives primitives;
    relay_stream(state, receive_node(), context, context != nullptr ? kRtpSize : kRtpSize + kTagSize,
                 [&datagrams, &primitives, context, next = size_t{0}](gwk_packet& packet) mutable {
                     sim::kernel::replace_data(packet, datagrams[next++ % datagrams.size()]);
                     if (context == nullptr) primitives.run(packet.bytes().subspan(kIpUdpSize, kRtpSize));
                 });
}

void srtp_protect(benchmark::State& state) {
    const auto context = srtp_record(abi::kSrtpTransmit, {kPeer.address, kPeer.port}, standard_keys(), kSsrc);
    outgoing_stream(state, &context);
}

void srtp_verify(benchmark::State& state) {
    const auto context = srtp_record(0, {kBoardAddress, lan_side().port}, standard_keys(), kSsrc);
    incoming_stream(state, &context);
}

void floor_srtp_protect(benchmark::State& state) { outgoing_stream(state, nullptr); }
void floor_srtp_verify(benchmark::State& state) { incoming_stream(state, nullptr); }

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

BENCHMARK(srtp_protect)->Apply(least_of_repetitions);
BENCHMARK(srtp_verify)->Apply(least_of_repetitions);
BENCHMARK(floor_srtp_protect)->Apply(least_of_repetitions);
BENCHMARK(floor_srtp_verify)->Apply(least_of_repetitions);
BENCHMARK(aria_ctr)->Apply(least_of_repetitions);
BENCHMARK(openssl_aria_ctr)->Apply(least_of_repetitions);
// SRTP here takes 1.00 to 1.12 times its floor, on a quiet host and beside busy ones; computing the tag twice for each
// packet takes 1.48 to 1.58. The goal lies between.
const Comparison protecting{"srtp_protect", "floor_srtp_protect", 1.3};
const Comparison verifying{"srtp_verify", "floor_srtp_verify", 1.3};
// The module's ARIA takes 0.62 to 0.64 of OpenSSL's time. In 5 of about 570 runs it took 0.73 to 0.98 in every
// repetition of one process, while OpenSSL's kept its time. The cause is not known: with the same layout of the process
// one run was slow and the next three were not, and pinned to each processor in turn no run was slow.
const Comparison aria{"aria_ctr", "openssl_aria_ctr", 1.0};

}  // namespace
}  // namespace gw::bench
