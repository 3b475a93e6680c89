// Tones and digits in both directions, the echo canceller, and fax.
#include "app/callctl/voice/tones.h"

#include <filesystem>

#include "app/callctl/board/settings.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/gain.h"
#include "app/callctl/voice/tone_detection.h"
#include "app/dspctl/tone_tables.h"
#include "tests/app/callctl/voice/voice_fixture.h"

namespace gw::test {
namespace {

using namespace callctl;
using sim::dsp::Fault;

// The DSP reports the end of a tone as a tone with this number.
constexpr uint16_t kEnd = 255;

// Port 2 is connected both ways before each test. The DSP numbers its channels by itself, so this
// port is found there as channel 0.
class Tones : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        // This SSRC comes back in the echo canceller's command as the words 2211 4433.
        connect_both(2, "52 04 11223344");
        dsp_commands();
    }

    static void hear(uint16_t tone, uint32_t milliseconds) {
        // Event times count in eighths of a millisecond and wrap at 32 bits, so 1000 ms is passed
        // on as 8000.
        EventCallback(dspctl::DCTL_TONE_DETECT_EVENT, dspctl::ToneDetectEvent{2, tone, 0, milliseconds * 8});
    }

    static void queue_digit(uint8_t code) { Dev_Dtmf_Cmd(2, IeList{Buffer{0x1C, 2, code, 1}}); }

    // The DSP's report of a tone's end would come at a time of its own.
    static void make_digits_endless() {
        dspctl::astCountryInfoList_g.update([](dspctl::CountryTables& countries) {
            for (dspctl::ToneGenParams& tone : countries[0].tones) tone.repeat_count = 255;
        });
    }

    // Reads the country table, not a DSP command: starting a tone writes its levels into the
    // table's entry first.
    static std::array<uint16_t, 2> levels_of(size_t tone) {
        const dspctl::ToneSegment digit = dspctl::astCountryInfoList_g.load()[0].tones[tone].segments[0];
        return {digit.level1, digit.level2};
    }
};

// A digit is reported when it lasts at least 50 ms and less than 2000 ms. Digit 0 is reported as
// 0A, and star and hash as 0B and 0C.
TEST_F(Tones, ReportsDigitsByTheirLength) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint32_t>> heard;  // tone and time
        Lines reports;
    };
    // If another tone comes instead of an end, these limits do not apply: the 3 is reported after
    // 20 ms, and the first 9 after 2500 ms. In the wrap row the start is 96 units before 2^32 and
    // the end 704 after it, which makes 800 units or 100 ms.
    const Case cases[] = {
        {"shortest", {{5, 1000}, {kEnd, 1050}}, {"2: 187 05"}},
        {"too short", {{0, 1000}, {kEnd, 1049}}, {}},
        {"longest", {{0, 1000}, {kEnd, 2999}}, {"2: 187 0A"}},
        {"too long", {{1, 1000}, {kEnd, 3000}}, {}},
        {"no time at all", {{1, 1000}, {kEnd, 1000}}, {}},
        {"star and hash", {{10, 0}, {kEnd, 100}, {11, 200}, {kEnd, 300}}, {"2: 187 0B", "2: 187 0C"}},
        {"no end between two", {{3, 0}, {7, 20}, {kEnd, 120}}, {"2: 187 03", "2: 187 07"}},
        {"repeated early", {{9, 0}, {9, 1000}, {kEnd, 1020}}, {"2: 187 09"}},
        {"repeated late", {{9, 0}, {9, 2500}, {kEnd, 2600}}, {"2: 187 09", "2: 187 09"}},
        {"across the clock's wrap", {{4, 536870900}, {kEnd, 536871000}}, {"2: 187 04"}},
        {"an end alone, and no digit", {{kEnd, 100}, {12, 200}, {kEnd, 300}}, {}},
    };
    for (const Case& row : cases) {
        for (const auto& [tone, time] : row.heard) hear(tone, time);
        EXPECT_EQ(events(), row.reports) << row.name;
    }
}

// Counted from the first tick, the port is muted up to tick 14, ignores tones up to tick 19 and
// plays the next digit at tick 31.
TEST_F(Tones, AQueuedDigitMutesThePortAndHoldsTheNextBack) {
    make_digits_endless();
    for (const uint8_t code : {0, 1, 14, 10}) queue_digit(code);

    ticks(1);
    EXPECT_EQ(dsp_commands("8009").size(), 1U);
    ticks(13);
    EXPECT_FALSE(dsp().channels().at(0).transmits);
    ticks(1);
    EXPECT_TRUE(dsp().channels().at(0).transmits);

    // Its own echo is not reported.
    ticks(4);
    // At 100 ms this would be long enough for a report, so only the digit being played can have
    // suppressed it.
    hear(1, 0);
    hear(kEnd, 100);
    EXPECT_EQ(events(), Lines{});
    ticks(1);
    hear(1, 200);
    hear(kEnd, 300);
    EXPECT_EQ(events(), Lines{"2: 187 01"});

    // The second digit waits for a full 30 ticks after the first because no end was reported. With
    // such a report it would come sooner, as the next test shows.
    ticks(10);
    EXPECT_EQ(dsp_commands("8009").size(), 0U);
    ticks(1);
    EXPECT_EQ(dsp_commands("8009").size(), 1U);
    // A hundred ticks would be time enough for two more digits at 30 ticks each, so codes 14 and
    // 10 have led to no tone.
    ticks(100);
    EXPECT_EQ(dsp_commands("8009").size(), 0U);
}

TEST_F(Tones, TheQueueHoldsThirtyDigitsAndGoesOnWhenOneHasEnded) {
    make_digits_endless();
    for (int digit = 0; digit < 30; ++digit) queue_digit(1);
    // The queue is full by now, so this digit is dropped. It differs from the others so that it
    // would stand out among the commands played.
    queue_digit(2);

    // The end reported in each round lets the next digit start on the following tick. Without it,
    // 40 ticks would be enough for only two digits.
    for (int digit = 0; digit < 40; ++digit) {
        ticks(1);
        EventCallback(dspctl::DCTL_TONE_GEN_CMPLT_EVENT, dspctl::ConnectionEvent{2, 0});
    }
    const Lines played = dsp_commands("8009");
    ASSERT_EQ(played.size(), 30U);
    EXPECT_EQ(played, Lines(30, played[0]));
}

TEST_F(Tones, ATearDownForgetsToneAndDigits) {
    const auto ring = [](const char* ies) { Dev_Tone_Ring(2, IeList{hex(ies)}); };
    // Stopping a tone that is not playing, or starting code 80, sends nothing to the DSP.
    ring("1C 02 05 00");
    ring("1C 02 80 01");
    EXPECT_EQ(dsp_commands(), Lines{});
    ring("1C 02 05 01");
    EXPECT_EQ(dsp_commands("8009").size(), 1U);
    // The tone is already playing, so only the gain changes and the tone is not started again.
    ring("1C 02 05 01  19 01 FF");
    EXPECT_EQ(dsp_commands(), Lines{"8005 003C 0000"});

    queue_digit(1);
    queue_digit(2);
    ticks(1);
    Dctl_Destroy_Channel(2);
    // This is far longer than the 30 ticks for which one digit holds back the next, so a digit
    // left in the queue would have had its turn.
    ticks(100);
    EXPECT_TRUE(dsp().channels().empty());

    dsp_commands();
    // If the tone were still remembered as playing, this request would not start it again.
    ring("1C 02 05 01");
    EXPECT_EQ(dsp_commands("8009").size(), 1U);
    ring("1C 02 05 00");
    EXPECT_EQ(dsp_commands(), Lines{"8014 0000"});
}

TEST_F(Tones, DigitLevelsMakeUpForTheGainAndStayInTheirTable) {
    using Levels = std::array<uint16_t, 2>;
    Set_PassThru_Gain(2, 30);
    Dctl_Start_Tone(2, 65, ToneDirection::kToLine);
    EXPECT_EQ(levels_of(65), (Levels{212, 192}));  // index 17 + 4

    const std::map<uint8_t, Levels> to_network{{0, {402, 382}}, {20, {222, 202}}, {255, {62, 62}}};
    for (const auto& [level, expected] : to_network) {
        g_oDefaultRTP_HDTMFLevel = level;
        // Code 0D lands at entry 77 of the table, which is 64 + 13. A level of 255 would point far
        // outside the level table and gets the pair 62 and 62 instead.
        Dev_Send_Tone(2, IeList{hex("1C 02 0D 01")});
        EXPECT_EQ(levels_of(77), expected) << int{level};
    }
}

// Command 8005 sets two gains at once, so a change to one has to repeat the last value of the
// other. The final call changes the first word from FF74, which is -140, to 0 and keeps 0014.
TEST_F(Tones, EachGainCommandCarriesBothValues) {
    Set_PassThru_Gain(2, 0);
    Set_PassThru_Gain(2, 20);
    Set_PassThru_TxGain(2, 36, true);
    Set_PassThru_TxGain(2, 200, false);
    Set_PassThru_TxGain(2, 0, true);
    Set_PassThru_Gain(2, 34);
    EXPECT_EQ(dsp_commands(),
              (Lines{"8005 FF74 0000", "8005 FF74 0014", "8005 FF74 003C", "8005 FF74 0014", "8005 0000 0014"}));
}

// The canceller is switched off before its parameters change and on again afterwards. What a body
// leads to also depends on the bodies before it, so the calls cannot be reordered.
TEST_F(Tones, EchoCancellerModes) {
    const std::string off = "8000 0000";
    const std::string on = "8000 0001 0880 0000 0000 0000 2211 4433";
    const std::string adaptive = "8090 0014 00C8 0028 2710 0000 01F4";
    const std::string fax = "8090 003C 003C 003C 2710 0000 01F4";
    const std::string modem = "8090 0028 0028 0028 2710 0000 01F4";
    const auto command = [](const char* body) {
        Set_Echo_Cancel(2, hex(body));
        return dsp_commands();
    };
    g_DualFilterEnabled = false;

    g_FaxEchocan = true;
    for (const char* nothing : {"01 01", "01", "02 00", ""}) EXPECT_EQ(command(nothing), Lines{}) << nothing;
    // g_FaxEchocan changes only the 8006 word: 9487 when set and 0000 when not. The filter
    // parameters are the same.
    EXPECT_EQ(command("01 00"), (Lines{off, fax, "8006 9487", on}));
    g_FaxEchocan = false;
    EXPECT_EQ(command("01 00"), (Lines{off, fax, "8006 0000", on}));
    EXPECT_EQ(command("03"), (Lines{"805B 0001", modem, "8006 0000"}));
    EXPECT_EQ(command("01 07"), (Lines{off, adaptive, "8006 9007", on}));
    // Before the 03 this body brought the fax parameters, and now it brings those for a modem.
    EXPECT_EQ(command("01 00"), (Lines{off, modem, "8006 0000", on}));

    g_TargetSystem_Id = kSystemZt;
    EXPECT_EQ(command("01 01"), Lines{});
    EXPECT_EQ(command("01 FF"), Lines{"8006 0000"});
    EXPECT_EQ(command("01 07"), Lines{});
    // The same body sent nothing three calls earlier. Here it brings the 9007 that the 01 07 just
    // before it did not send.
    EXPECT_EQ(command("01 01"), Lines{"8006 9007"});
    g_T38Enable = false;
    EXPECT_EQ(command("01 00"), (Lines{"805B 0001", fax, "8006 9487"}));
    g_T38Enable = true;
    EXPECT_EQ(command("01 00"), Lines{"805B 0017"});
}

// The switch to fax runs in a thread of its own, so these tests wait for its events or its output
// while ticking, instead of counting ticks.
class Fax : public Tones {
protected:
    void SetUp() override {
        Tones::SetUp();
        g_T38Enable = true;
        threads_at_start_ = threads();
    }

    // The tick after a fax thread's end joins it; the thread sanitizer tells if not.
    void TearDown() override {
        EXPECT_TRUE(tick_until([&] { return threads() == threads_at_start_; }));
        ticks(1);
        Tones::TearDown();
    }

    // The events so far, once there are that many.
    Lines await_events(size_t count) {
        // events() empties the queue at each call, so what arrives over several ticks is gathered
        // in seen_. More events than asked for are returned too, and a comparison with the exact
        // list then fails.
        EXPECT_TRUE(tick_until([&] {
            for (const std::string& event : events()) seen_.push_back(event);
            return seen_.size() >= count;
        }));
        return std::exchange(seen_, {});
    }

    bool await_print(const std::string& text) {
        // Output is gathered because take() removes it and a text may arrive in pieces. It is not
        // cleared afterwards, so a text found once is found again at once.
        return tick_until([&] { return contains(printed_ += console_.take(), text); });
    }

private:
    // Linux lists one entry here for each thread of the process.
    static ptrdiff_t threads() { return std::distance(std::filesystem::directory_iterator{"/proc/self/task"}, {}); }

    ptrdiff_t threads_at_start_ = 0;
    Lines seen_;
    std::string printed_;
};

TEST_F(Fax, AToneIsActedOnWhenItHasEnded) {
    hear(32, 0);
    ticks(1);
    EXPECT_EQ(dsp_commands(), Lines{});

    hear(kEnd, 500);
    ticks(2);
    EXPECT_EQ(events(), Lines{"2: 74 01"});
    const Lines sent = dsp_commands();
    ASSERT_EQ(sent.size(), 6U);
    // A voice call has 1410 and a final 0001 in this command, as the end of this test shows.
    EXPECT_EQ(sent[4], "8001 1412 7C00 0004 0000 0000");
    EXPECT_EQ(sent[5], "8005 0000 0000");
    // Equal first and last positions mean that the word occurs no more than once.
    EXPECT_EQ(relay_ports().find("f_ssrc"), relay_ports().rfind("f_ssrc")) << "only RTCP keeps its filter";

    g_T38Enable = false;
    hear(16, 1000);
    hear(kEnd, 1500);
    Fax_Tone_Control(2, hex("04"));
    ticks(1);
    EXPECT_EQ(events(), Lines{"2: 74 FF"});
    EXPECT_EQ(dsp_commands(), Lines{});

    // The next call is a voice call again.
    Dctl_Destroy_Channel(2);
    connect_both(2);
    EXPECT_EQ(dsp_commands("8001").back(), "8001 1410 7C00 0004 0000 0001");
}

TEST_F(Fax, SwitchesOnceAndThenIgnoresConnects) {
    // With the ISDN call down even 04 is ignored, and with the call up 01 is. The 04 further on
    // then starts the switch, so the calls before it have left nothing behind.
    isdn_call_is_up = false;
    Fax_Tone_Control(2, hex("04"));
    isdn_call_is_up = true;
    Fax_Tone_Control(2, hex("01"));
    EXPECT_EQ(dsp_commands(), Lines{});

    Fax_Tone_Control(2, hex("04"));
    EXPECT_EQ(await_events(3), (Lines{"2: 74 FF", "2: 74 FD", "2: 74 FD"}));
    EXPECT_EQ(dsp().channels().at(0).mode, sim::dsp::Mode::kT38);
    // The word 4A1F is port 8010 with its bytes swapped, the RTP port of port 2.
    EXPECT_TRUE(contains(dsp_commands("9000").at(0), "0A0A FD0A 0010 0100 4A1F 58C3"));

    for (const char* tone : {"04", "10", "FF"}) Fax_Tone_Control(2, hex(tone));
    // Once the channel is in fax mode, the new port 1234 must not reach the DSP.
    connect(2, kRx, "17 02 1234");
    EXPECT_EQ(events(), Lines{"2: 74 FF"});
    EXPECT_EQ(dsp_commands(), Lines{});
}

TEST_F(Fax, AZtSystemHearsOnlyOfTheFinishedSwitch) {
    g_TargetSystem_Id = kSystemZt;
    Fax_Tone_Control(2, hex("FF"));
    EXPECT_EQ(events(), Lines{});
    EXPECT_EQ(await_events(1), Lines{"2: 74 FD"});
}

TEST_F(Fax, AFailedSetUpReportsNoStartAndTheNextCallWorks) {
    dsp().add_fault({.function = 0x9000});
    Fax_Tone_Control(2, hex("10"));
    ASSERT_TRUE(await_print("Error in sending Commands thru DCTL_SetConnDestIpUdp"));
    ticks(2);
    // A switch that succeeds gives this event twice, as the end of this test shows. Only the first
    // came here, so the failure was not reported as a start.
    EXPECT_EQ(events(), Lines{"2: 74 FD"});

    Dctl_Destroy_Channel(2);
    connect_both(2);
    Fax_Tone_Control(2, hex("10"));
    EXPECT_EQ(await_events(2), (Lines{"2: 74 FD", "2: 74 FD"}));
}

TEST_F(Fax, TheThreadOfAnEndedCallLeavesTheNextOneAlone) {
    {
        // While the lock is held, the first thread cannot finish its switch. The port is meanwhile
        // torn down, connected and switched again, so that thread wakes up to a call that is not
        // its own.
        const auto lock = lock_calls();
        Fax_Tone_Control(2, hex("10"));
        ASSERT_TRUE(await_print("iT38LocalSwitchReqId"));
        Dctl_Destroy_Channel(2);
        connect_both(2);
        Fax_Tone_Control(2, hex("10"));
        // Drops what has been reported so far, so the one event awaited below comes from after the
        // lock's release.
        events();
    }
    EXPECT_EQ(await_events(1), Lines{"2: 74 FD"});
    // Two threads were started, but only the one belonging to the present call may go on to this
    // command.
    EXPECT_EQ(dsp_commands("8085").size(), 1U);
}

}  // namespace
}  // namespace gw::test
