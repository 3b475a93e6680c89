// Calls that the KORB orders with SRTP and with ESP, against the far party's own.
#include <set>

#include "tests/support/security_records.h"
#include "tests/system/voice_call.h"

namespace gw::test {
namespace {

using namespace sim::korb_voice;
using sim::far_party::FarParty;
using sim::far_party::sine_voice;

// Wraps key material with the board's own media_default_key, the 24 characters after the equals
// sign. The newline in the search text ties the match to the start of a line.
Buffer wrapped(const Board& board, const Buffer& material) {
    constexpr std::string_view kSetting = "\nmedia_default_key=";
    const std::string settings = read_file(board.file("/etc/gateway.conf"));
    return wrap_key(material, settings.substr(settings.find(kSetting) + kSetting.size(), 24));
}

// The board's salt overlaps its key.
SrtpKeys srtp_keys_of(const Buffer& material) { return {{&material[0], &material[16]}, {&material[8], &material[22]}}; }

// The two directions use tones 500 Hz apart, so a voice that is merely sent back to its speaker
// does not pass.
void expect_tones_both_ways(VoiceBoard& site, unsigned port, FarParty& party, double hz) {
    party.speak(site.rtp_address(port), sine_voice(hz));
    site.speak(port, sine_voice(hz + 500));
    EXPECT_TRUE(site.line_hears(port, hz)) << site.board.proc("relay_srtp") << site.board.proc("relay_crypt");
    EXPECT_TRUE(site.party_hears(party, hz + 500)) << site.board.proc("relay_srtp") << site.board.proc("relay_crypt");
}

TEST(SecureVoice, SrtpCallsWithAndWithoutSsrcsChangeTheirKeys) {
    VoiceBoard site;
    for (const unsigned port : {0, 1}) {
        SCOPED_TRACE(port);
        FarParty party{{.port = static_cast<uint16_t>(40000 + 2 * port), .ssrc = 0xFA000001}};
        Call call{.rtp_port = party.port()};
        // Port 0 announces both SSRCs; on port 1 the board has to manage without them.
        if (port == 0) {
            call.far_ssrc = 0xFA000001;
            call.board_ssrc = 0xB0A4D001;
        }

        // The second round orders the same port again without a release, so the keys change in the
        // middle of a call.
        for (const uint8_t key : {0x10, 0x80}) {
            const Buffer material = counting(24, key);
            party.set_transforms(srtp_sender(srtp_keys_of(material)), srtp_receiver(srtp_keys_of(material)));
            call.more_ies = srtp_ies(wrapped(site.board, material));
            ASSERT_TRUE(connect_call(site.korb, port, call) && site.korb.sync());
            if (key == 0x10) {
                // This has to come before the tones, because party_hears forgets packets and the
                // first one of the call would be gone.
                ASSERT_TRUE(wait_until([&] { return !party.packets().empty(); }));
                EXPECT_TRUE(party.packets().front().marker);
            }
            // The second key gets other tones, so that sound left over from the first cannot
            // satisfy the check.
            expect_tones_both_ways(site, port, party, key == 0x10 ? 600 : 1500);
        }
        ASSERT_TRUE(release_port(site.korb, port));
    }
    EXPECT_TRUE(site.is_idle());
    EXPECT_FALSE(contains(site.board.proc("relay_srtp"), "index="));

    // Not one packet has left without its tag.
    const auto lengths = site.board.decode(
        "lan.pcap", "ip.src == 10.10.10.253 && !icmp && udp.dstport in {40000,40002}", {"udp.length"});
    // 8 bytes of UDP, 12 of RTP, 160 of voice and 10 of tag make 190. A packet without its tag
    // would add 180 to the set.
    EXPECT_EQ((std::set<std::string>{lengths.begin(), lengths.end()}), std::set<std::string>{"190"});
}

TEST(SecureVoice, AnEspCallIsReadByTheFarPartyAndByTshark) {
    VoiceBoard site;
    // counting gives the bytes 0x30 to 0x47. The tshark setting below spells out this key and the
    // SPI, so they have to be changed together.
    const EspKeys keys{0x1234, counting(24, 0x30)};
    FarParty party{{.port = 40000}};
    party.set_transforms(esp_sender(keys, party.port(), site.rtp_address(0).port), esp_receiver(keys));
    ASSERT_TRUE(connect_call(site.korb, 0,
                             {.rtp_port = party.port(), .more_ies = esp_ies(keys.spi, wrapped(site.board, keys.key))}));
    expect_tones_both_ways(site, 0, party, 600);

    ASSERT_TRUE(release_port(site.korb, 0));
    EXPECT_TRUE(site.is_idle());
    EXPECT_FALSE(contains(site.board.proc("relay_crypt"), "index="));

    const auto packets =
        site.board.decode("lan.pcap", "ip.src == 10.10.10.253 && !icmp && udp.dstport == 40000",
                          {"udp.srcport", "udp.length", "esp.pad", "esp.protocol"},
                          "-d udp.port==40000,udpencap -o esp.enable_encryption_decode:TRUE -o 'uat:esp_sa:"
                          R"("IPv4","*","*","0x00001234","TripleDES-CBC [RFC2451]",)"
                          R"("0x303132333435363738393A3B3C3D3E3F4041424344454647","NULL",""')");
    // Pairs are the outer and the inner UDP header. Inside are 180 bytes; 2 of padding and 2 of
    // trailer make 184, a multiple of the cipher's 8. With 8 each for UDP, ESP header and IV that
    // is 208.
    EXPECT_EQ((std::set<std::string>{packets.begin(), packets.end()}),
              std::set<std::string>{"8002,8002\t208,180\t0102\t0x11"});
}

}  // namespace
}  // namespace gw::test
