/*
 * Sends voice packets through the kernel's relay in both directions, in the clear and encrypted,
 * and then closes and unloads the module under load. The simulated host plays both sides: what it
 * sends to the relay's address counts as coming from the DSP and arrives at the far party, and
 * what the far party sends to the board comes out on dsp0, where a packet socket catches it.
 * set_up_call() has to come first in a fresh or reopened device, with the port map before the
 * relays and the relays before the nodes that name them.
 */
#include <atomic>
#include <numeric>
#include <thread>

#include "tests/kernel/netfwd_fixture.h"
#include "tests/support/security_vectors.h"

namespace gw::test {
namespace {

using namespace abi;

// Outside the LAN's subnet, so the host sends packets for it to the board by its default route.
constexpr uint32_t kRelay = ipv4(16, 0, 0, 1);
constexpr HardwareAddress kBoardMac{6, {2, 0, 0, 0, 0, 5}};

// Byte i holds i modulo 256, which shows up lost or moved bytes. The first is then set to 0x80:
// RTP version 2 without padding, extension or contributing sources.
Buffer rtp(size_t size) {
    Buffer packet(size);
    std::iota(packet.begin(), packet.end(), 0);
    packet[0] = 0x80;
    return packet;
}

// Port 0 of a call, as gwmain sets it up: descriptor 10 on the LAN side, 11 on the DSP's.
class Relay : public Netfwd {
protected:
    // The two port ranges are equally long, 32 ports each. A node is filed under the descriptor
    // where packets arrive: what comes in on 11 leaves from the board's 8002 for the far party,
    // and what comes in on 10 leaves from the relay's 50000 towards the DSP.
    void set_up_call() {
        ASSERT_EQ(
            command(IOCTL_SET_PORTMAP, relay_portmap_req<2>{2, {{{0, kBoard, 8002, 8033}, {0, kRelay, 50000, 50031}}}}),
            0);
        ASSERT_EQ(command(IOCTL_ADD_RELAY, relay_add_req{10, RELAY_TYPE_SRTP, {kBoard, 8002, 0, kBoardMac}}), 0);
        ASSERT_EQ(command(IOCTL_ADD_RELAY, relay_add_req{11, RELAY_TYPE_SRTP, {kRelay, 50000, 0, kBoardMac}}), 0);
        ASSERT_EQ(
            command(IOCTL_ADD_NODE,
                    relay_node_req{11, 0, {kBoard, 8002, 0, kBoardMac}, {kFarParty, 9000}, 0xB8, 128, 0, NODE_DEV_NET}),
            0);
        ASSERT_EQ(
            command(IOCTL_ADD_NODE,
                    relay_node_req{
                        10, 0, {kRelay, 50000, 0, kBoardMac}, {kBoard, 8002, 0, kBoardMac}, 0, 128, 0, NODE_DEV_DSP}),
            0);
    }
};

TEST_F(Relay, CarriesRtpBothWaysAndLearnsTheNextHop) {
    set_up_call();
    // Refused with -EINVAL. The traffic below shows that the call set up before is not harmed by
    // it.
    EXPECT_EQ(command(IOCTL_ADD_RELAY, relay_add_req{10, 0, {kBoard, 8006}}), -22);
    const sim::Descriptor far_party = far_socket(9000);
    const sim::Descriptor as_dsp = far_socket(9002);
    sim::Descriptor dsp_link;
    on_lan([&] {
        dsp_link = sim::packet_socket("dsp0");
        sim::must_run("ip neigh add 10.10.10.253 lladdr 02:00:00:00:00:05 dev lan0");
    });

    // The first packet waits for ARP; the last is reassembled, and split again. The far stack checks every checksum.
    for (const size_t size : {172, 173, 3000}) {
        // 173 gives the checksum an odd number of bytes, and 3000 is more than an Ethernet packet
        // holds.
        send_to(as_dsp, rtp(size), kRelay, 50000);
        sockaddr_in sender{};
        EXPECT_EQ(receive(far_party, &sender), rtp(size));
        EXPECT_EQ(ntohl(sender.sin_addr.s_addr), kBoard);
        EXPECT_EQ(ntohs(sender.sin_port), 8002);
    }
    // A file that cannot be read counts as a failure too, since the substitute is the very text
    // that must not occur.
    EXPECT_FALSE(contains(platform::read_driver_file("relay_ports").value_or("(len=0)"), "(len=0)"));

    send_to(far_party, rtp(172), kBoard, 8002);
    const Buffer frame = receive(dsp_link);
    // 42 bytes of headers: 14 for Ethernet, 20 for IP and 8 for UDP. Byte 22 is the TTL that the
    // node was given.
    ASSERT_EQ(frame.size(), 42U + 172);
    EXPECT_EQ(frame[22], 128);
    EXPECT_EQ(to_hex(Bytes{frame}.subspan(26, 14)), "10 00 00 01 0A 0A 0A FD C3 50 1F 42 00 B4");
    EXPECT_EQ(Buffer(frame.begin() + 42, frame.end()), rtp(172));
}

TEST_F(Relay, GivesTheSecurityVectorsOnTheKernelsCrypto) {
    set_up_call();
    const sim::Descriptor far_party = far_socket(9000);
    const sim::Descriptor as_dsp = far_socket(9002);
    sim::Descriptor dsp_link;
    on_lan([&] { dsp_link = sim::packet_socket("dsp0"); });

    // The shared checks know nothing of sockets: they give a payload to one side and get back what
    // left on the other. A missing frame becomes an empty buffer, so the headers are not cut from
    // something shorter than they are.
    const SecuredStream stream{
        .control = [this](unsigned number,
                          MutableBytes record) { return platform::control_device(device_, number, record); },
        .board = {kBoard, 8002},
        .far_party = {kFarParty, 9000},
        .from_dsp =
            [&](const Buffer& payload) {
                send_to(as_dsp, payload, kRelay, 50000);
                return receive(far_party);
            },
        .from_far_party =
            [&](const Buffer& payload) {
                send_to(far_party, payload, kBoard, 8002);
                const Buffer frame = receive(dsp_link);
                return frame.size() < 42 ? Buffer{} : Buffer{frame.begin() + 42, frame.end()};
            }};
    check_one_shot_commands(stream);
    check_key_derivation(stream);
    check_srtp_suites(stream);
    EXPECT_TRUE(contains(platform::read_driver_file("relay_srtp").value_or(""), "\tpkd window=128 index=3\n\r"));

    // Both SRTP lists are emptied before the ESP checks begin.
    for (const uint32_t list : {0U, kSrtpTransmit}) ASSERT_EQ(command(IOCTL_DEL_SRTP, srtp_del_req{list}), 0);
    check_esp(stream);
    EXPECT_TRUE(contains(platform::read_driver_file("relay_crypt").value_or(""), "00001002  AES UDPENCAP  FIXED\n\r"));
    replace_srtp(stream, standard_keys());  // for the unload to free
}

// The flood starts before the first call exists and stops after the unload, so packets meet the
// module while it is closed, half set up, running and going away. One packet in eight is
// fragmented, so reassembly is caught in the middle as well.
TEST_F(Relay, IsClearedByACloseAndUnloadsUnderTraffic) {
    const sim::Descriptor far_party = far_socket(9000);
    std::atomic<bool> flooding{true};
    std::thread flood{[&] {
        for (int count = 0; flooding && count < 100000; ++count) {
            send_to(far_party, rtp(count % 8 == 0 ? 3000 : 172), kRelay, 50000);
            std::this_thread::sleep_for(std::chrono::microseconds{200});
        }
    }};

    for (int round = 0; round < 5; ++round) {
        // The close alone has to clear the call: set_up_call() then adds descriptors 10 and 11
        // again and expects success.
        platform::close_device(device_);
        device_ = platform::open_device("/dev/netfwdc");
        set_up_call();
        for (const char* file :
             {"relay_stat", "relay_ports", "relay_dump", "relay_ipdump", "relay_ipblock", "ipwatch"}) {
            EXPECT_TRUE(platform::read_driver_file(file)) << file;
        }
    }
    // Proves that the flood did pass through the relay at least once.
    EXPECT_FALSE(receive(far_party).empty());
    unload();
    flooding = false;
    // The thread uses flooding and far_party by reference, so it must end before they go out of
    // scope.
    flood.join();
}

}  // namespace
}  // namespace gw::test
