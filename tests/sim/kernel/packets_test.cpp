// The user-space kernel's packet buffers, under every hook test and benchmark.
#include "sim/kernel/packets.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace gw::sim::kernel {
namespace {

using test::Buffer;

constexpr size_t kLinkHeader = 14;
constexpr size_t kHeadroom = 64;

// A packet from the pool starts anew: the headroom that its last user added is not kept under the next one's, which
// would let each buffer grow without bound and make every later call for headroom move all of it.
TEST(PacketPool, AReusedPacketStartsAtItsOwnSize) {
    Buffer data(200);
    for (size_t n = 0; n < data.size(); ++n) data[n] = static_cast<uint8_t>(n);
    const Buffer link_header(kLinkHeader, 0xEE);

    for (int round = 0; round < 100; ++round) {
        gwk_packet* const packet = make_packet(link_header, data);
        ASSERT_NE(packet, nullptr);
        ASSERT_TRUE(gwk_packet_make_writable(packet, kHeadroom, 0));

        EXPECT_EQ(gwk_packet_headroom(packet), kHeadroom);
        EXPECT_EQ(Buffer(packet->bytes().begin(), packet->bytes().end()), data) << "round " << round;
        ASSERT_LE(packet->storage.size(), kHeadroom + data.size()) << "round " << round;
        gwk_packet_free(packet);
    }
}

}  // namespace
}  // namespace gw::sim::kernel
