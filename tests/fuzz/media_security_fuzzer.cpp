// SRTP, SRTCP and ESP in both directions, and their command records. An input is a series of steps, some of them
// packets that the far party has protected. The module must keep to its buffers, give all its memory back, and never
// let the DSP's packets out as they came while the stream is protected.
#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "kmod/kernel/kernel.h"
#include "sim/kernel/machine.h"
#include "tests/fuzz/finding.h"
#include "tests/support/relay_traffic.h"
#include "tests/support/security_records.h"

namespace gw::test {
namespace {

using namespace abi;
using sim::kernel::Interface;

enum Stream : unsigned { kRtp, kRtcp, kEsp, kStreams };

const SrtpKeys kSrtpKeys{counting(16), counting(14), "aes", 10, hex("AB")};
const EspKeys kEspKeys{1, counting(24)};

constexpr SocketAddress board_end(unsigned stream) { return {kBoardAddress, lan_side(stream).port}; }
constexpr SocketAddress far_end(unsigned stream) { return {kPeerAddress, static_cast<uint16_t>(4000 + stream)}; }

void set_up(uint8_t options) {
    require(if_init() == 0 && create_heads(kStreams));
    for (unsigned stream = 0; stream < kStreams; ++stream) {
        require(netfwd_command(IOCTL_SET_RELAY,
                               relay_set_req{lan_side(stream).port, RELAY_TYPE_SRTP | RELAY_TYPE_TRACE}) == 0);
        require(netfwd_command(IOCTL_ADD_NODE, receive_node(stream)) == 0);
        require(netfwd_command(IOCTL_ADD_NODE, transmit_node(stream, {kPeerAddress, far_end(stream).port})) == 0);
    }
    for (const bool transmit : {false, true}) {
        const auto destination = transmit ? far_end : board_end;
        for (const Stream stream : {kRtp, kRtcp}) {
            const uint32_t flags =
                (transmit ? kSrtpTransmit : 0) | (stream == kRtcp ? kSrtpRtcp : 0) | (options & 0x30);
            auto record = srtp_record(flags, destination(stream), kSrtpKeys, options & 1);
            record.context.rollover_rate = 2;
            record.context.lifetime = options & 0x0C;
            require(netfwd_command(IOCTL_SET_SRTP, record) == 0);
        }
        const uint32_t flags = (transmit ? kEspTransmit : 0) | ((options & 2) != 0 ? kEspNat : 0);
        require(netfwd_command(IOCTL_SET_ESP, esp_record(flags, destination(kEsp), kEspKeys)) == 0);
    }
}

// The input's bytes are laid over a good record, so that a few of them get deep.
template <typename Record>
void run_command(unsigned command, Record record, Bytes changes) {
    const MutableBytes bytes = mutable_bytes_of(record);
    for (ByteReader in{changes}; in.remaining() >= 3;) {
        const size_t at = in.be16() % bytes.size();
        bytes[at] = in.u8();
    }
    netfwd_query(command, record);
}

void run_command(uint8_t choice, Bytes changes) {
    const bool transmit = (choice & 0x80) != 0;
    const auto destination = transmit ? far_end : board_end;
    const auto srtp = srtp_record(transmit ? kSrtpTransmit : 0, destination(choice >> 6 & 1), kSrtpKeys);
    const auto esp = esp_record(transmit ? kEspTransmit : 0, destination(kEsp), kEspKeys);
    const unsigned number = choice % 32;
    if (number < 12) return run_command(kFirstSrtpCommand + number, srtp, changes);
    if (number < 14) return run_command(IOCTL_SET_SRTP2, srtp_sa2_req{srtp.flags, {}, srtp.context}, changes);
    if (number < 16) return run_command(IOCTL_SET_ESP2, esp_sa2_req{esp.flags, {}, esp.association}, changes);
    if (number < 20) return run_command(number < 18 ? IOCTL_SET_ESP : IOCTL_DEL_ESP, esp, changes);

    const CipherRequest cipher{.algorithm = kAlgorithmAes | number % 16, .data_length = 40, .iv_length = 8};
    run_command(number % 2 == 0 ? IOCTL_CRYPTO_DATA : IOCTL_CRYPTO_DATA2, crypto_data2_req{cipher}, changes);
}

class Run {
public:
    Run() {
        sim::kernel::on_transmit(Interface::kEth0, [this](Bytes frame) {
            const Bytes payload = frame.subspan(std::min<size_t>(42, frame.size()));
            require(commanded_ || !sending_ || Buffer(payload.begin(), payload.end()) != *sending_);
        });
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { sim::kernel::on_transmit(Interface::kEth0, {}); }

    void step(uint8_t kind, uint8_t choice, Bytes data) {
        const unsigned stream = choice % kStreams;
        Buffer packet{data.begin(), data.end()};
        if (choice >= 0xF0) packet.resize(packet.size() + 1900);
        switch (kind % 6) {
            case 0: return deliver(lan_side(stream), packet);
            case 1: return deliver(lan_side(stream), protect(stream, packet).value_or(packet));
            case 2:
                sending_ = packet;
                deliver(dsp_side(stream), packet);
                return sending_.reset();
            case 3: commanded_ = true; return run_command(choice, data);
            case 4: return sim::kernel::fail_crypto_after(choice < 8 ? choice : -1);
            default: return sim::kernel::fail_allocations_after(choice < 8 ? choice : -1);
        }
    }

private:
    static void deliver(Place to, Bytes payload) {
        sim::kernel::receive_frame(Interface::kEth0, ip_frame(udp_datagram(kPeer, to, payload)));
    }

    std::optional<Buffer> protect(unsigned stream, Bytes packet) {
        if (stream == kRtp) return peer_.protect(packet);
        if (stream == kRtcp) return peer_.protect_rtcp(packet);
        ByteReader in{packet};
        const uint32_t sequence = in.be32();
        return esp_packet(kEspKeys, sequence, in.bytes(in.remaining() / 8 * 8));
    }

    sim::far_party::Srtp peer_{kSrtpKeys};
    std::optional<Buffer> sending_;
    bool commanded_ = false;
};

}  // namespace
}  // namespace gw::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    using namespace gw::test;
    sim::kernel::take_log();
    ByteReader in{{data, size}};
    set_up(in.u8());

    for (Run run; in.remaining() >= 3;) {
        const uint8_t kind = in.u8();
        const uint8_t choice = in.u8();
        const size_t length = in.u8();
        run.step(kind, choice, in.bytes(std::min(length, in.remaining())));
    }

    sim::kernel::fail_crypto_after(-1);
    sim::kernel::fail_allocations_after(-1);
    for (const char* file : {"relay_crypt", "relay_srtp"}) std::ignore = sim::kernel::read_proc(file);
    if_exit();
    require(sim::kernel::live_allocations() == 0);
    return 0;
}
