// Voice calls between the lines and the LAN, through call control, the DSP stack, the DSP model and the relay.
#include <random>
#include <set>

#include "sim/models/audio/tone_detector.h"
#include "sim/models/korb/calls.h"
#include "tests/system/voice_call.h"

namespace gw::test {
namespace {

using namespace sim::korb_voice;
using sim::audio::Samples;
using sim::far_party::FarParty;
using sim::far_party::sine_voice;
using Texts = std::vector<std::string>;

// One sample is one byte here: the 20 ms packets checked below carry 160 bytes of samples, so this
// is 8.
constexpr size_t kSamplesPerMs = sim::audio::kSamplesPerMs;

// Noise of which no stretch can be taken for another speaker's.
sim::far_party::Voice noise(unsigned seed) {
    // The generator lives in the closure and gives one byte per call, so a stream goes on where
    // the last request stopped, however it is cut into pieces. The same seed gives the same bytes,
    // which is how ends_in_noise can make the speech again.
    return [random = std::mt19937{seed}](MutableBytes samples) mutable {
        for (uint8_t& sample : samples) sample = static_cast<uint8_t>(random());
    };
}

// The last 100 ms that were heard are, byte for byte, a piece of what that speaker has said.
bool ends_in_noise(const Buffer& heard, unsigned seed) {
    constexpr size_t kPiece = 100 * kSamplesPerMs;
    // This also keeps the subtraction below from wrapping, as both sizes are unsigned.
    if (heard.size() < kPiece) return false;
    // The tests ask again and again while they wait, so the speech of each seed is made once and
    // kept.
    static std::map<unsigned, Buffer> speeches;
    Buffer& said = speeches[seed];
    // A megabyte is about 131 s at 8 bytes per ms. A piece spoken later than that would not be
    // found.
    if (said.empty()) noise(seed)(said = Buffer(1 << 20));
    // A lost, repeated or altered byte within the last 100 ms spoils the match. Gaps before that,
    // and the delay, do not matter.
    return memmem(said.data(), said.size(), &heard[heard.size() - kPiece], kPiece) != nullptr;
}

// A column of the port's line in the relay's table.
unsigned dropped_for_ssrc(Board& board, uint16_t rtp_port) {
    // The space and the colon make the whole number match, so 8002 is not found inside 18002.
    const std::string table = board.proc("relay_ports");
    unsigned dropped = 0;
    // Parsing starts at the port number. That and the next three columns are skipped, and the
    // fifth number is kept. Skipped fields do not count, so a good row gives 1. Without a row,
    // at() throws.
    EXPECT_EQ(std::sscanf(&table.at(table.find(" " + std::to_string(rtp_port) + ":")), "%*u: %*u %*u %*u %u", &dropped),
              1);
    return dropped;
}

TEST(Voice, EightCallsCarryTheirSamplesBothWays) {
    VoiceBoard site{{}, 1};
    // The element is a type, a length and a value. 0x2E is code point 46, which sits above the two
    // ECN bits: 46 * 4 = 0xb8, the ip.dsfield expected in the capture.
    ASSERT_TRUE(site.korb.command(0, 7, hex("59 01 2E")));

    // A deque does not move its elements as it grows, so the parties that already speak stay where
    // they are.
    std::deque<FarParty> parties;
    for (unsigned port = 0; port < 8; ++port) {
        // One port differs in its interval, so that a packet length fixed at 20 ms would show.
        const auto interval = static_cast<uint8_t>(port == 7 ? 30 : 20);
        const auto rtp_port = static_cast<uint16_t>(40000 + 2 * port);
        FarParty& party = parties.emplace_back(sim::far_party::Options{.port = rtp_port, .ssrc = 0xFA000000 + port});
        // Even ports are given the MAC address and are later disconnected before their release.
        // Odd ports go without both, so each variant is used four times.
        ASSERT_TRUE(connect_call(site.korb, port,
                                 {.rtp_port = rtp_port,
                                  .mac = port % 2 == 0 ? std::optional{site.korb.mac()} : std::nullopt,
                                  .interval_ms = interval,
                                  .far_ssrc = 0xFA000000 + port,
                                  .board_ssrc = 0xB0A4D000 + port}));
        // Every port and direction has its own seed, so samples that reach the wrong line or party
        // do not pass for the right ones.
        party.speak(site.rtp_address(port), noise(100 + port));
        site.speak(port, noise(200 + port));
    }
    for (unsigned port = 0; port < 8; ++port) {
        Buffer on_line;
        // What is taken is appended, as the 100 ms that are looked for may come in several pieces.
        EXPECT_TRUE(wait_until([&] { return ends_in_noise(on_line = on_line + site.take_samples(port), 100 + port); }));
        EXPECT_TRUE(wait_until([&] { return ends_in_noise(parties[port].heard(), 200 + port); })) << port;
    }

    // Somebody else's stream does not get through.
    EXPECT_EQ(dropped_for_ssrc(site.board, 8002), 0U);
    parties[0].set_ssrc(0x0BADF00D);
    ASSERT_TRUE(wait_until([&] { return dropped_for_ssrc(site.board, 8002) > 0; }));
    // The text from "received" to the end is compared as it stands, so no counter in it may move.
    const auto received = [&] {
        const std::string totals = site.board.control("dsp totals 0");
        return totals.substr(totals.find("received"));
    };
    // The count is read only after a first drop, when the stream has already changed its SSRC. If
    // it then stands still until more than ten packets are dropped, those packets did not reach
    // the DSP.
    const std::string before = received();
    ASSERT_TRUE(wait_until([&] { return dropped_for_ssrc(site.board, 8002) > 10; }));
    EXPECT_EQ(received(), before);

    for (unsigned port = 0; port < 8; ++port) {
        if (port % 2 == 0) {
            ASSERT_TRUE(disconnect_call(site.korb, port));
        }
        ASSERT_TRUE(release_port(site.korb, port));
    }
    EXPECT_TRUE(site.is_idle());

    // ICMP is left out because its errors quote the packet they answer, which would be decoded
    // too. A checksum status of 0 is Wireshark's mark for a bad one. The far ports are not known
    // as RTP, hence the decoding rule.
    const Texts packets = site.board.decode(
        "lan.pcap", "ip.src == 10.10.10.253 && rtp && !icmp && udp.checksum.status != 0",
        {"udp.srcport", "udp.dstport", "ip.ttl", "ip.dsfield", "rtp.version", "rtp.p_type", "rtp.ssrc", "udp.length"},
        "-d udp.port==40000-40015,rtp");
    // The set folds equal packets into one line, so a single packet that differs adds a ninth and
    // fails. The UDP length is 8 + 12 + 160 = 180, or 8 + 12 + 240 = 260 for the port with 30 ms.
    EXPECT_EQ((std::set<std::string>{packets.begin(), packets.end()}),
              (std::set<std::string>{
                  "8002\t40000\t128\t0xb8\t2\t8\t0xb0a4d000\t180", "8006\t40002\t128\t0xb8\t2\t8\t0xb0a4d001\t180",
                  "8010\t40004\t128\t0xb8\t2\t8\t0xb0a4d002\t180", "8014\t40006\t128\t0xb8\t2\t8\t0xb0a4d003\t180",
                  "8018\t40008\t128\t0xb8\t2\t8\t0xb0a4d004\t180", "8022\t40010\t128\t0xb8\t2\t8\t0xb0a4d005\t180",
                  "8026\t40012\t128\t0xb8\t2\t8\t0xb0a4d006\t180", "8030\t40014\t128\t0xb8\t2\t8\t0xb0a4d007\t260"}));

    const auto stream = parties[7].packets();
    // Each packet advances the clock by 30 * 8 = 240. The cast keeps the distance right when the
    // 16-bit sequence number wraps: from 65535 to 1 is 2.
    EXPECT_EQ(stream.back().timestamp - stream.front().timestamp,
              30 * kSamplesPerMs * static_cast<uint16_t>(stream.back().sequence - stream.front().sequence));
}

TEST(Voice, DigitsAreHeardAndPlayed) {
    VoiceBoard site{{}, 3};
    FarParty party;
    ASSERT_TRUE(connect_call(site.korb, 5, {.rtp_port = party.port()}) && site.korb.sync());

    // Too short, right, too long; the last only marks the end.
    Samples keyed;
    for (const auto& [key, milliseconds] : {std::pair{'1', 30}, {'0', 100}, {'3', 3000}, {'#', 100}}) {
        const Samples digit = sim::audio::dtmf(key, milliseconds * kSamplesPerMs);
        // The new samples are zero, which puts 200 ms of silence before each digit and keeps
        // neighbours apart.
        keyed.resize(keyed.size() + 200 * kSamplesPerMs);
        keyed.insert(keyed.end(), digit.begin(), digit.end());
    }
    site.say(5, keyed);
    // Had the short 1 or the long 3 been reported, it would come before 0 or before # and fail the
    // comparison.
    for (const char expected : {'0', '#'}) {
        const auto event = site.korb.await_event(5, kDigitEvent);
        ASSERT_TRUE(event);
        EXPECT_EQ(key_of(*event), expected);
    }

    const auto keys_in = [](const Buffer& codes) {
        std::string keys;
        // A new detector hears the whole recording each time, so no state is left from an earlier,
        // shorter one. The change to kNone at the end of a tone is not a key.
        for (const auto& change : sim::audio::ToneDetector{}.hear(decode(sim::audio::Law::kALaw, codes))) {
            if (change.signal != sim::audio::Signal::kNone) keys += static_cast<char>(change.signal);
        }
        return keys;
    };
    // What the line heard so far stays in the recording, so a digit that leaked back to it would
    // spoil the comparison with "90*".
    Buffer on_line = site.take_samples(5);
    ASSERT_TRUE(dial(site.korb, 5, "90*"));
    EXPECT_TRUE(wait_until([&] { return keys_in(on_line = on_line + site.take_samples(5)).ends_with('*'); }));
    EXPECT_EQ(keys_in(on_line), "90*");

    // The port is muted for a while after each digit.
    ASSERT_TRUE(wait_until([&] { return contains(site.board.control("dsp channels"), "transmits=1"); }));
    // The party may have heard the digits keyed earlier, and only the 7 may count.
    party.forget();
    ASSERT_TRUE(send_key_to_network(site.korb, 5, '7'));
    EXPECT_TRUE(wait_until([&] { return keys_in(party.heard()) == "7"; }));
}

TEST(Voice, AnIsdnCallTurnsIntoT38) {
    VoiceBoard site{{.t38 = true}};
    sim::KorbCalls calls{site.korb};
    FarParty party;
    const auto call = site.phone(0).dial({"201", 1});
    ASSERT_TRUE(wait_until([&] { return site.phone(0).call(call).active(); }));
    ASSERT_TRUE(connect_call(site.korb, 0, {.rtp_port = party.port(), .far_ssrc = 0x5EED0001}) && site.korb.sync());

    const auto next_fax_event = [&] {
        // A missing event becomes "none", so the assertion shows what was awaited instead of
        // reading an empty optional.
        const auto event = site.korb.await_event(0, kFaxToneEvent);
        return event ? to_hex(event->body) : "none";
    };
    site.say(0, sim::audio::tone({{sim::audio::kCngHz}}, 500 * kSamplesPerMs));
    ASSERT_EQ(next_fax_event(), "01");
    ASSERT_TRUE(control_fax(site.korb, 0, 0xFF));
    ASSERT_EQ(next_fax_event(), "FD");
    ASSERT_EQ(next_fax_event(), "FD");
    const std::string channels = site.board.control("dsp channels");
    EXPECT_TRUE(channels.starts_with("id=41 slot=0 type=7 open=2")) << channels;

    // UDPTL (T.38 section 9.1): a sequence number, the T.30 indicator "cng", and no redundancy.
    party.forget();
    site.speak(0, sine_voice(sim::audio::kCngHz));
    EXPECT_TRUE(wait_until([&] {
        const auto datagrams = party.datagrams();
        return std::any_of(datagrams.begin(), datagrams.end(), [&](const auto& datagram) {
            // Behind the sequence number, which varies and is not compared, 01 is the length of
            // the primary packet and 02 the indicator. The last two bytes announce secondary
            // packets, and none of them.
            return datagram.source == site.rtp_address(0) && to_hex(datagram.bytes).ends_with(" 01 02 00 00");
        });
    }));
    // Sequence numbers 0 and 1, with the indicators for CED (04) and for the V.21 preamble (06).
    for (const char* packet : {"0000 01 04 0000", "0001 01 06 0000"}) party.send(site.rtp_address(0), hex(packet));
    EXPECT_TRUE(wait_until([&] { return contains(site.board.control("dsp channels"), "received=2"); }));

    // The port is not released here: the end of the ISDN call alone has to free everything.
    site.phone(0).hang_up(call);
    EXPECT_TRUE(wait_until([&] { return site.is_idle(); }));
}

TEST(Voice, PagingAndLoopBack) {
    VoiceBoard site;
    const Call paging{.address = 0xEF010203, .rtp_port = 41000};
    FarParty speaker;
    for (const unsigned port : {0, 3}) ASSERT_TRUE(connect_stream(site.korb, port, paging, Way::kReceive));
    speaker.speak({paging.address, paging.rtp_port}, sine_voice(700));
    EXPECT_TRUE(site.line_hears(0, 700));
    EXPECT_TRUE(site.line_hears(3, 700));

    // One listener leaves while another stays, which must not end the stream for both. The new
    // pitch tells fresh samples from those sent before.
    ASSERT_TRUE(release_port(site.korb, 0) && site.korb.sync());
    speaker.speak({paging.address, paging.rtp_port}, sine_voice(900));
    EXPECT_TRUE(site.line_hears(3, 900));
    ASSERT_TRUE(connect_stream(site.korb, 0, paging, Way::kReceive));
    EXPECT_TRUE(site.line_hears(0, 900));

    // Now a port of the board pages, to the LAN and to its neighbours.
    speaker.fall_silent();
    FarParty listener{{.port = paging.rtp_port, .group = paging.address}};
    ASSERT_TRUE(connect_stream(site.korb, 1, paging, Way::kTransmit));
    site.speak(1, sine_voice(500));
    EXPECT_TRUE(site.party_hears(listener, 500));
    // Port 3 still listens to the group, so the board has to hear its own multicast as well.
    EXPECT_TRUE(site.line_hears(3, 500));

    // Each port is given the board's own address and the other's RTP port. The two pitches show
    // that neither line merely hears itself.
    ASSERT_TRUE(connect_call(site.korb, 4, {.address = kBoardHost, .rtp_port = site.korb.rtp_port(7)}));
    ASSERT_TRUE(connect_call(site.korb, 7, {.address = kBoardHost, .rtp_port = site.korb.rtp_port(4)}));
    site.speak(4, sine_voice(400));
    site.speak(7, sine_voice(1300));
    EXPECT_TRUE(site.line_hears(7, 400));
    EXPECT_TRUE(site.line_hears(4, 1300));

    for (const unsigned port : {1, 0, 3, 4, 7}) ASSERT_TRUE(release_port(site.korb, port));
    EXPECT_TRUE(site.is_idle());
}

TEST(Voice, AZtSystemsCallEndsWithItsDisconnect) {
    VoiceBoard site{{.system_type = 7}};
    FarParty party{{.payload_type = 0}};
    ASSERT_TRUE(connect_call(site.korb, 2, {.rtp_port = party.port(), .codec = 0, .board_ssrc = 0x01020304}));
    party.speak(site.rtp_address(2), sine_voice(800, sim::audio::Law::kMuLaw));
    site.speak(2, sine_voice(600));

    EXPECT_TRUE(site.line_hears(2, 800));
    EXPECT_TRUE(wait_until([&] {
        const Buffer heard = party.heard();
        // The last 1600 codes are 200 ms. The size is tested first, because last() needs that
        // many.
        return heard.size() > 1600 &&
               sim::audio::share_at(decode(sim::audio::Law::kMuLaw, Bytes{heard}.last(1600)), 600) > 0.9;
    }));
    for (const auto& packet : party.packets()) ASSERT_EQ(packet.ssrc, 0x01020304U);

    // No release follows, unlike in the other calls: the disconnect alone must leave the board
    // idle.
    ASSERT_TRUE(disconnect_call(site.korb, 2));
    EXPECT_TRUE(site.is_idle());
}

TEST(Voice, ABadDspVersionStopsTheBoard) {
    Board board{{.speed = 10, .models = {"dsp version X_3_0_2"}}};

    // The LEDs blink for longer than the watchdog would have allowed.
    for (int second = 0; second < 10; ++second) {
        // Each pattern must be seen in turn, so ten rounds need LEDs that go on changing and not
        // just one state that lasts.
        for (const char* pattern : {"FF", "0"}) {
            ASSERT_TRUE(wait_until([&] { return board.control("gpio leds") == pattern; }));
        }
    }
    EXPECT_EQ(board.boots(), 1);
    EXPECT_EQ(board.control("dsp log"), "FFFF: 0022\nFFFF: 0022\n");
}

TEST(Voice, FourRefusedTearDownsRestartTheBoard) {
    VoiceBoard site{{}, 4};
    site.board.control("dsp refuse 0x0011 18 always");
    for (unsigned port = 0; port < 4; ++port) {
        ASSERT_TRUE(play_tone(site.korb, port, 1) && site.korb.sync());
        // This is read before each release, so three refusals have not restarted the board by the
        // time the fourth comes.
        EXPECT_EQ(site.board.boots(), 1);
        ASSERT_TRUE(release_port(site.korb, port));
    }
    // The registration is the sign that the board is up again, so the boots are counted only after
    // it.
    ASSERT_TRUE(site.korb.await_registration());
    EXPECT_EQ(site.board.boots(), 2);
    EXPECT_TRUE(contains(site.board.log(), "Dctl_Destroy_Channel >>> ERROR!!! RESET!!!"));
}

}  // namespace
}  // namespace gw::test
