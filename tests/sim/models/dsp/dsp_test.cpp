/*
 * Drives the simulated DSP with command messages, slot samples and Ethernet frames, and checks
 * what it sends back. The callbacks of DspModel collect the output, and since the clock is frozen
 * and the fixture moves it only in run(), packets and samples can be counted exactly. A test
 * creates channels with ask(), feeds them, calls run() and then reads what was collected. The last
 * test goes through the csme socket calls and the control script instead.
 */
#include <gtest/gtest.h>

#include "platform/csme.h"
#include "sim/control/control.h"
#include "sim/models/audio/tones.h"
#include "sim/platform/csme.h"
#include "tests/support/bytes.h"

namespace gw::sim::dsp {
namespace {

using namespace std::chrono_literals;
using audio::Law;
using test::hex;
using test::to_hex;
using test::operator+;

TEST(G711, MatchesTheTablesOfTheRecommendation) {
    struct Row {
        Law law;
        uint8_t code;
        int16_t value;
    };
    for (const Row row : {Row{Law::kALaw, 0xD5, 8},
                          {Law::kALaw, 0x55, -8},
                          {Law::kALaw, 0xC5, 264},
                          {Law::kALaw, 0xAA, 32256},
                          {Law::kMuLaw, 0xFF, 0},
                          {Law::kMuLaw, 0xEF, 132},
                          {Law::kMuLaw, 0x80, 32124},
                          {Law::kMuLaw, 0x00, -32124}}) {
        EXPECT_EQ(audio::decode(row.law, row.code), row.value);
        EXPECT_EQ(audio::encode(row.law, row.value), row.code);
    }
    // The digital milliwatt of table 5.
    const auto milliwatt = audio::decode(Law::kALaw, hex("34 21 21 34 B4 A1 A1 B4"));
    EXPECT_NEAR(audio::to_dbm0(audio::power_at(milliwatt, 1000)), 0, 0.1);
}

class DspModel : public testing::Test {
protected:
    DspModel() {
        clock::freeze();
        dsp_.pass();
        dsp_.connect_host([this](const Message& message) { from_dsp_.push_back(message); });
        dsp_.connect_ethernet([this](Bytes frame) { frames_.emplace_back(frame.begin(), frame.end()); });
        dsp_.connect_slots([this](uint16_t slot, Bytes samples) {
            slots_[slot].insert(slots_[slot].end(), samples.begin(), samples.end());
        });
    }

    // The answer has to arrive within receive_message(), as no time passes here; at(0) throws if
    // there is none. from_dsp_ must be empty beforehand, or an older event would be taken for the
    // answer. A lone word 0 means that the command was accepted.
    Words ask(uint16_t channel, uint16_t function, Words parameters) {
        const Class command_class = channel == kSupervisor ? Class::kDevice : Class::kChannel;
        dsp_.receive_message({channel, {{1, command_class, Type::kRequest, function, std::move(parameters)}}});
        Words answer = from_dsp_.at(0).commands.at(0).parameters;
        from_dsp_.clear();
        return answer;
    }

    uint16_t create(uint16_t slot) { return ask(kSupervisor, 0x0010, {2, slot}).at(1); }

    // A-law on the slot; sends from UDP port `from` to `to` (both in hex) with SSRC 0x11223344.
    uint16_t connect(uint16_t slot, const std::string& from, const std::string& to, const std::string& payload_type) {
        const uint16_t id = create(slot);
        ask(id, 0x8001, {0x1410, 0x7C00, 4});
        ask(id, 0x9010, to_words(hex("0100 000000000001 020000000005 0800")));
        // Length, identification and checksum stay 0 here and are filled in for each packet: the
        // speech test expects length 0x00C8, which is 20 + 8 + 12 + 160 = 200.
        ask(id, 0x9000,
            to_words(hex("0001 45B8 0000 0000 4000 8011 0000 0A0A0AFD 10000001" + from + to + "0000 0000")));
        ask(id, 0x8000, to_words(hex("0100 80" + payload_type + "0000 00000000 11223344")));
        return id;
    }

    // The whole duration passes at once, and a single pass() has to catch up with it: 100 ms give
    // five packets of 20 ms.
    void run(clock::Duration duration) {
        clock::advance(duration);
        dsp_.pass();
    }

    Dsp dsp_;
    std::vector<Message> from_dsp_;
    std::vector<Octets> frames_;
    std::map<uint16_t, Octets> slots_;
};

TEST_F(DspModel, CarriesSpeechBetweenSlotsAndRtp) {
    connect(0, "1F42", "1F46", "08");
    // Its own port 0x1F46 is the one the first channel sends to, so frames captured from that
    // channel can be handed back as its input.
    const uint16_t far_end = connect(4, "1F46", "C350", "00");
    ask(far_end, 0x8001, {0x1419, 0x7C00, 4});  // mu-law, transmit off

    const Octets speech = audio::encode(Law::kALaw, audio::tone({{700}}, 800));
    dsp_.receive_samples(0, speech);
    run(100ms);
    ASSERT_EQ(frames_.size(), 5U);
    // The UDP checksum in bytes 40 and 41 is left out; the next check goes on at byte 42 with the
    // RTP header. Numbering starts at 0, so this second frame has sequence number 1, timestamp 160
    // (0xA0) and samples 160 to 319.
    EXPECT_EQ(
        to_hex(Bytes{frames_[1]}.first(40)),
        to_hex(hex("000000000001 020000000005 0800 45B8 00C8 0001 4000 8011 D464 0A0A0AFD 10000001 1F42 1F46 00B4")));
    EXPECT_EQ(to_hex(Bytes{frames_[1]}.subspan(42)),
              to_hex(hex("8008 0001 000000A0 11223344") + Octets(&speech[160], &speech[320])));

    // The second packet comes twice, the third is damaged, and the fourth comes after the fifth.
    frames_[2].back() ^= 1;
    for (const size_t number : {0, 1, 1, 2, 4, 3}) dsp_.receive_frame(frames_[number]);
    slots_.clear();
    run(100ms);
    EXPECT_EQ(slots_[4].size(), 480U);
    EXPECT_GT(audio::share_at(audio::decode(Law::kMuLaw, slots_[4]), 700), 0.99);
    const Counters counters = dsp_.channels().at(1).counters;
    // Frames 0, 1 and 4 are received, and the second copy of 1 is the duplicate. Frame 2, whose
    // UDP checksum no longer fits, and frame 3 are lost; frame 3 is counted as late as well,
    // because it comes after 4.
    EXPECT_EQ((std::array{counters.received, counters.duplicates, counters.lost, counters.late}),
              (std::array{3U, 1U, 2U, 1U}));
}

TEST_F(DspModel, WaitsForALateSourceAndFillsInForOneThatHasStopped) {
    const uint16_t first = create(0);
    const uint16_t second = create(1);
    ask(first, 0x8012, {5, second});
    // Blocks enter at 0, 20 and 140 ms. The third is 100 ms behind its turn, yet must follow the
    // second without filler, which makes 3 * 160 = 480 samples of 0x11. After that the source has
    // stopped, and 0xD5 fills in.
    for (const auto gap : {20ms, 120ms, 1000ms}) {
        dsp_.receive_samples(0, Octets(160, 0x11));
        run(gap);
    }
    run(1s);
    ASSERT_GT(slots_[1].size(), 8000U);
    EXPECT_EQ(Octets(&slots_[1][0], &slots_[1][640]), Octets(480, 0x11) + Octets(160, 0xD5));
}

TEST_F(DspModel, DetectsDigitsAndFaxTonesAndNothingElse) {
    struct Row {
        audio::Samples samples;
        std::optional<uint16_t> code;
    };
    // Lengths are in samples, 8 to a millisecond: a digit of 320 (40 ms) must be found, one of 80
    // (10 ms) must not. An empty code means that no event may come.
    const Row rows[] = {
        {audio::dtmf('0', 800), 0},        {audio::dtmf('4', 320, -30), 4},         {audio::dtmf('#', 24000), 11},
        {audio::tone({{1100}}, 4000), 32}, {audio::tone({{2100}}, 8000), 16},       {audio::v21_flags(8000), 34},
        {audio::dtmf('5', 80), {}},        {audio::tone({{1000}}, 8000), {}},       {audio::tone({{1650}}, 8000), {}},
        {audio::tone({{770}}, 8000), {}},  {audio::tone({{350}, {440}}, 8000), {}},
    };
    create(0);
    for (const Row& row : rows) {
        SCOPED_TRACE(&row - rows);
        from_dsp_.clear();
        dsp_.receive_samples(0, audio::encode(Law::kALaw, row.samples));
        run(4s);
        ASSERT_EQ(from_dsp_.size(), row.code ? 2U : 0U);
        if (!row.code) continue;
        const Command& start = from_dsp_[0].commands.at(0);
        const Command& end = from_dsp_[1].commands.at(0);
        EXPECT_EQ(start.parameter(0), *row.code);
        EXPECT_EQ(end.parameter(0), 255);
        // Parameter 1 counts samples in 16 bits and may wrap between the two events. The cast
        // keeps the difference right: 18464 - 60000 becomes 24000.
        EXPECT_NEAR(static_cast<uint16_t>(end.parameter(1) - start.parameter(1)), row.samples.size(),
                    *row.code == 34 ? 1200 : 204);
    }
}

TEST_F(DspModel, PlaysACadenceAndReportsItsEnd) {
    const uint16_t id = create(5);
    EXPECT_NE(ask(id, 0x8009, {0x0100, 0, 0, 0, 0, 0, 0, 0, 4001, 232, 0, 0, 200, 100, 0, 0}), Words{0});
    EXPECT_EQ(ask(id, 0x8009, {0x0100, 0, 0, 0, 0, 0, 0, 0, 950, 232, 0, 0, 200, 100, 0, 0}), Words{0});
    // Two rounds of 200 ms on and 100 ms off end at 600 ms, so nothing may be reported yet at 595
    // ms.
    run(595ms);
    EXPECT_TRUE(from_dsp_.empty());
    run(205ms);
    ASSERT_EQ(from_dsp_.size(), 1U);
    EXPECT_EQ(from_dsp_[0].commands.at(0).function, 0x8010);

    const audio::Samples heard = audio::decode(Law::kALaw, slots_[5]);
    std::string cadence;
    // Each character stands for 100 ms. The 800 ms run so far make eight whole pieces, as
    // subspan() needs.
    for (size_t at = 0; at < heard.size(); at += 800) {
        const double level = audio::to_dbm0(audio::power_at(std::span{heard}.subspan(at, 800), 950));
        cadence += std::abs(level + 23.2) < 0.2 ? '#' : '.';
    }
    EXPECT_EQ(cadence, "##.##...");
}

TEST_F(DspModel, RefusesWhatIsWrong) {
    const uint16_t id = create(0);
    EXPECT_NE(ask(id, 0x8000, {1, 0x0080}), Words{0}) << "no SSRC";
    EXPECT_NE(ask(id, 0x8000, {2}), Words{0}) << "T.38 on a voice channel";
    EXPECT_NE(ask(id, 0x8012, {5, 7}), Words{0}) << "no such partner";
    EXPECT_EQ(ask(kSupervisor, 0x0011, {id}), Words{0});
    EXPECT_NE(ask(kSupervisor, 0x0011, {id}), Words{0});
    EXPECT_NE(ask(id, 0x8005, {0, 0}), Words{0});
    // The slot can be used again, but under a new id, so the old id does not name the new channel.
    EXPECT_NE(create(0), id);
}

TEST(CsmeSocket, CarriesRecordsAndFollowsTheScript) {
    using namespace platform;
    clock::freeze();
    add_dsp_control();
    const int socket = csme_open();
    const SockaddrCsme to{.destination = {0x00, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E}, .channel = 0xFFFF};
    ASSERT_TRUE(csme_add_target(socket, {.mac = to.destination}));

    std::array<CsmeCmdRecord, kCsmeMaxRecords> records{};
    // Overwrites records[0], which also holds the request, so the request is written anew for each
    // send.
    const auto receive = [&](size_t size) {
        SockaddrCsme from;
        return csme_receive(socket, from, records) == 1 ? to_hex(Bytes{records[0]}.first(size)) : "nothing";
    };
    const auto read_phy_mode = [&] {
        // The second byte counts the bytes after it: 0x10 for these 18, 0x12 for the 20 of the
        // answer. Words have their low byte first, so 31 93 is function 0x9331.
        copy_bytes(records[0], hex("07 10 06 00 3193 0500 0000 0000 0100 1F00 0000"));
        EXPECT_TRUE(csme_send(socket, to, std::span{records}.first(1)));
        return receive(20);
    };
    const std::string answer = to_hex(hex("07 12 06 02 3193 0700 0000 0000 0100 1F00 0000 1800"));
    EXPECT_EQ(read_phy_mode(), answer);

    // The reads below use up these lines in turn: the first is refused with 0x12, the second gets
    // no answer, the third gets two, the fourth is answered normally and the fifth 50 ms late.
    for (const char* line :
         {"dsp refuse 0x9331 0x12", "dsp silence any", "dsp repeat 0x9331", "dsp delay any 50 1 1"}) {
        ASSERT_TRUE(control::run(line)) << line;
    }
    EXPECT_TRUE(read_phy_mode().starts_with("07 0A 06 02 31 93 03 00 00 00 12 00"));
    EXPECT_EQ(read_phy_mode(), "nothing");
    EXPECT_EQ(read_phy_mode(), answer);
    // Fetches the repeated answer without a new request; left waiting, it would pass for the
    // answer to the next one.
    EXPECT_EQ(receive(20), answer);
    EXPECT_EQ(read_phy_mode(), answer);
    EXPECT_EQ(read_phy_mode(), "nothing");
    clock::advance(50ms);
    board_dsp().pass();
    EXPECT_EQ(receive(20), answer);
    EXPECT_TRUE(control::run("dsp log 0x9331")->starts_with("FFFF: 9331 0000 0001 001F 0000\n"));
}

}  // namespace
}  // namespace gw::sim::dsp
