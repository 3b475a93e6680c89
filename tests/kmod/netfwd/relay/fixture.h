// netfwd loaded in the user-space kernel, with the heads of two streams. Every test must leave no memory behind.
#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "kmod/kernel/kernel.h"
#include "sim/clock/clock.h"
#include "sim/kernel/machine.h"
#include "tests/support/relay_traffic.h"

namespace gw::test {

using namespace abi;
using namespace std::chrono_literals;
using sim::kernel::Interface;

// A captured frame with an IP header of 20 bytes, read without the firmware's help.
struct Frame {
    Buffer bytes;

    [[nodiscard]] std::string part(size_t offset, size_t size) const {
        return to_hex(Bytes{bytes}.subspan(offset, size));
    }
    [[nodiscard]] std::string macs() const { return part(0, 12); }
    [[nodiscard]] Place source() const { return {load_be32(&bytes.at(26)), load_be16(&bytes.at(34))}; }
    [[nodiscard]] Place destination() const { return {load_be32(&bytes.at(30)), load_be16(&bytes.at(36))}; }
    [[nodiscard]] Buffer segment() const { return {bytes.begin() + 34, bytes.end()}; }
    [[nodiscard]] Buffer payload() const { return {bytes.begin() + 42, bytes.end()}; }

    [[nodiscard]] bool ip_checksum_good() const { return sums_to_ones(Bytes{bytes}.subspan(14, 20)); }
    [[nodiscard]] bool transport_checksum_good() const {
        const size_t length = bytes.size() - 34;
        const Buffer rest{0, bytes[23], static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
        return sums_to_ones(Buffer{&bytes[26], &bytes[34]} + rest + segment());
    }

    static bool sums_to_ones(Bytes data) {
        uint64_t sum = 0;
        for (size_t i = 0; i < data.size(); ++i) sum += i % 2 == 0 ? data[i] << 8 : data[i];
        return sum % 0xFFFF == 0;
    }
};

using Frames = std::vector<Frame>;

class Netfwd : public testing::Test {
protected:
    void SetUp() override {
        sim::clock::freeze();
        sim::kernel::take_log();
        const auto into = [](Frames& frames) {
            return [&frames](Bytes frame) { frames.push_back({{frame.begin(), frame.end()}}); };
        };
        sim::kernel::on_transmit(Interface::kEth0, into(lan));
        sim::kernel::on_transmit(Interface::kEth1, into(dsp));
        sim::kernel::on_deliver(into(stack));
        ASSERT_EQ(if_init(), 0);
        ASSERT_EQ(sim::kernel::open(kNetfwdMajor), 0);
        ASSERT_TRUE(create_heads(2));
    }

    void TearDown() override {
        sim::kernel::fail_allocations_after(-1);
        sim::kernel::release(kNetfwdMajor);
        if_exit();
        EXPECT_EQ(sim::kernel::live_allocations(), 0);
    }

    template <typename Record>
    static void must(unsigned command, const Record& record) {
        ASSERT_EQ(netfwd_command(command, record), 0) << "command " << command;
    }

    // Each of these forgets the frames that came out before.
    void receive(Bytes frame, Interface interface = Interface::kEth0) {
        lan = dsp = stack = {};
        sim::kernel::receive_frame(interface, frame);
    }
    void receive_udp(Place from, Place to, const Buffer& payload = rtp_packet()) {
        receive(ip_frame(udp_datagram(from, to, payload)));
    }
    void from_peer(const Buffer& payload = rtp_packet()) { receive_udp(kPeer, lan_side(), payload); }
    void from_dsp(const Buffer& payload = rtp_packet()) { send_as_dsp(dsp_side(), payload); }
    void send_as_dsp(Place to, const Buffer& payload = rtp_packet()) {
        receive(
            ethernet_frame({sim::kernel::kRelayMac, kBoardMac, kEtherTypeIpv4}, udp_datagram(lan_side(), to, payload)));
    }

    // The last fragment first.
    void receive_in_fragments(Place from, Place to, const Buffer& payload) {
        const Buffer segment = udp_segment(from, to, payload);
        for (int offset = static_cast<int>(segment.size() - 1) / 1000 * 1000; offset >= 0; offset -= 1000) {
            const Bytes rest = Bytes{segment}.subspan(offset);
            const auto word = static_cast<uint16_t>(offset / 8 | (rest.size() > 1000 ? 0x2000 : 0));
            const Ipv4Header header{.identification = 7,
                                    .fragment = word,
                                    .ttl = 64,
                                    .protocol = kProtocolUdp,
                                    .source = from.address,
                                    .destination = to.address};
            receive(ip_frame(ip_datagram(header, rest.first(std::min<size_t>(rest.size(), 1000)))));
        }
    }

    static std::string proc(std::string_view name) { return sim::kernel::read_proc(name).value_or("(no file)"); }

    // rx, tx, drop, drop_ssrc and mc_gen.
    using Counters = std::array<uint32_t, 5>;
    static Counters counters(Place local) {
        relay_stat_req record{{local.address, local.port}};
        EXPECT_EQ(netfwd_query(IOCTL_GET_STAT, record), 0);
        const RelayCounters& count = record.counters;
        return {count.rx, count.tx, count.drop, count.drop_ssrc, count.mc_gen};
    }

    Frames lan;
    Frames dsp;
    Frames stack;
};

inline constexpr Place kGroup{ipv4(239, 129, 2, 3), 6000};

constexpr relay_mc_add_req join(int32_t descriptor, uint32_t type = 0, Place group = kGroup) {
    return {descriptor, type, relay_address(group), relay_address(lan_side(), kBoardMac)};
}

constexpr relay_node_req on_head(int32_t descriptor, relay_node_req node) {
    node.descriptor = descriptor;
    return node;
}

}  // namespace gw::test
