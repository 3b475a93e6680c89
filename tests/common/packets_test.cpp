/*
 * Compares the byte reader and writer, the Internet checksum and the IPv4 header with fixed bytes,
 * where the header test writes and rereads one buffer through the same reader and writer.
 */
#include <gtest/gtest.h>

#include "common/packet_headers.h"
#include "tests/support/bytes.h"

namespace gw::test {
namespace {

TEST(ByteReader, AReadPastTheEndFailsItForGood) {
    const Buffer bytes = hex("01 02 03 04 05");
    ByteReader in{bytes};
    EXPECT_EQ(in.be16(), 0x0102);
    // Four bytes are asked for and three are left, so this gives 0, and so does the next read
    // although one byte would fit.
    EXPECT_EQ(in.le32(), 0U);
    EXPECT_EQ(in.u8(), 0);
    EXPECT_FALSE(in.ok());
}

TEST(ByteWriter, AFieldThatDoesNotFitFailsItForGood) {
    std::array<uint8_t, 5> buffer{};
    ByteWriter out{buffer};
    out.le16(0x0102).be32(0x03040506).u8(7);
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(to_hex(buffer), "02 01 00 00 00");
}

TEST(InternetChecksum, GivesTheExampleOfRfc1071AtAnyAlignment) {
    const Buffer example = hex("AA  00 01 F2 03 F4 F5 F6 F7");
    EXPECT_EQ(internet_checksum(Bytes{example}.subspan(1)), 0xFFFF - 0xDDF2);
    // An odd last byte is padded with a zero on the right: 0001 + F200 = F201.
    EXPECT_EQ(internet_checksum(hex("00 01 F2")), 0xFFFF - 0xF201);
}

TEST(Ipv4Header, IsWrittenWithItsChecksumAndReadBack) {
    std::array<uint8_t, 20> buffer{};
    ByteWriter out{buffer};
    Ipv4Header{20, 0, 0x73, 0, 0x4000, 64, kProtocolUdp, ipv4(192, 168, 0, 1), ipv4(192, 168, 0, 199)}.write(out);
    EXPECT_EQ(to_hex(buffer), "45 00 00 73 00 00 40 00 40 11 B8 61 C0 A8 00 01 C0 A8 00 C7");

    ByteReader in{buffer};
    EXPECT_EQ(Ipv4Header::read(in)->destination, ipv4(192, 168, 0, 199));

    // 0x44 claims a 16-byte header, below the minimum of 20, 0x46 claims 24 bytes in a buffer of
    // 20, and 0x65 is version 6.
    for (const uint8_t first : {0x44, 0x46, 0x65}) {
        buffer[0] = first;
        ByteReader damaged{buffer};
        EXPECT_FALSE(Ipv4Header::read(damaged)) << int{first};
    }
}

}  // namespace
}  // namespace gw::test
