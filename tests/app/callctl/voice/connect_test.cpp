// Start-up, connect, disconnect and tear-down, as the DSP and the relay see them.
#include "app/callctl/board/settings.h"
#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/direct_commands.h"
#include "app/callctl/voice/pass_through.h"
#include "app/callctl/voice/periodic.h"
#include "app/callctl/voice/requests.h"
#include "app/callctl/voice/start.h"
#include "app/core/hooks.h"
#include "app/core/ut/log.h"
#include "tests/app/callctl/voice/voice_fixture.h"

namespace gw::test {
namespace {

using namespace callctl;
using sim::dsp::Fault;

Lines functions(Lines commands) {
    for (std::string& command : commands) command.resize(4);
    return commands;
}

using DspStart = VoiceTest;

TEST_F(DspStart, SetsUpPacketHandlingAndReadsTheCodeVersions) {
    const Lines sent = dsp_commands();
    const auto routing = std::find(sent.begin(), sent.end(), "0111 0000 0001 145E 3213");
    EXPECT_EQ(
        Lines(routing, sent.end()),
        (Lines{"0111 0000 0001 145E 3213", "0701 0001 0000 0000",
               "0706 0901 0001 0002 0000 FFFF 0000 EA60 0000 FA5F 0001 0005 0001 0000", "0701 0011 0000 0000",
               "0706 0301 0001 0010 FFFF FFFF 0A0A 0AFD 0A0A 0AFD 0002 0900 0000 0000",
               "0706 0901 0001 0002 0000 FFFF 0000 1F42 0000 231E 0001 0005 0001 0000", "0701 0005 0001 0000",
               "0702 0010 0000 0000", "0703 0003 0010 0000 0000", "0701 0001 0000 0000",
               "9332 01FF 011F 0004 001C 0014 001C 0008 001C 0018 001C", "0111 0000 0001 005E 0100", "0013 1004"}));
    EXPECT_EQ(std::count(sent.begin(), routing, "0022"), 2);
    EXPECT_EQ(std::count(sent.begin(), routing, "0424 0007 0001"), 1);
    EXPECT_TRUE(contains(console_.take(), "passed!"));

    for (const char* version : {core::g_ascMSPCode, core::g_ascSPUCode, core::g_ascT38Code}) EXPECT_STRNE(version, "");
    for (const char* head : {" 8002:", " 8033:", "50000:", "50031:"})
        EXPECT_TRUE(contains(relay_ports(), head)) << head;
}

TEST_F(DspStart, AcceptsOnlyAVersionWithThreeNumbers) {
    const std::map<std::string, bool> valid{{"X_3_1_2", true}, {"_ 3_-1_2x_0", true}, {"X_3_0_2", false},
                                            {"X_3__2", false}, {"X_3_1", false},      {"X_3_1_a", false},
                                            {"", false}};
    for (const auto& [version, expected] : valid) {
        dsp().set_version(version);
        EXPECT_EQ(va_veryfySpuCodeVersion(), expected ? std::optional{version} : std::nullopt) << version;
    }
}

using DirectCommands = VoiceTest;

TEST_F(DirectCommands, ALateOrRepeatedAnswerDisturbsNoOtherRequest) {
    ASSERT_EQ(core::dctl_writeRegMDII(32 + 1, 32 + 4, 0x01E1, kAnswerTimeMs), 0);
    EXPECT_EQ(dsp_commands("9330"), Lines{"9330 0000 0001 0004 01E1 0000"});

    // The answer comes after its caller has given up, while the library waits for one on the same channel.
    dsp().add_fault({.kind = Fault::kDelay, .function = 0x9331, .delay = std::chrono::milliseconds{2300}});
    dsp().add_fault({.kind = Fault::kDelay, .function = 0x0010, .delay = std::chrono::milliseconds{600}});
    EXPECT_EQ(core::dctl_readRegMDII(1, 4, kAnswerTimeMs + 1000), 0xFFFF);
    const std::string warned = console_.take();
    EXPECT_TRUE(contains(warned, "DSP does not respond to command(0x9331") && contains(warned, "for 2000 ms"))
        << warned;
    Dctl_Create_Channel(0);
    EXPECT_TRUE(has_connection(0));

    dsp().add_fault({.kind = Fault::kRepeat, .function = 0x9331, .times = Fault::kAlways});
    for (int read = 0; read < 300; ++read) ASSERT_EQ(core::dctl_readRegMDII(1, 4, kAnswerTimeMs), 0x01E1) << read;
}

// The PHY's accesses share one time among their retries.
TEST_F(DirectCommands, AnMdioAccessWaitsNoLongerThanItIsGiven) {
    dsp().add_fault({.kind = Fault::kDelay, .function = 0x9331, .delay = std::chrono::milliseconds{900}});
    EXPECT_EQ(core::dctl_readRegMDII(1, 4, 300), 0xFFFF);
    const std::string warned = console_.take();
    EXPECT_TRUE(contains(warned, "DSP does not respond to command(0x9331") && contains(warned, "for 300 ms")) << warned;
}

TEST_F(DirectCommands, TakesWhatFitsOfALongAnswer) {
    dsp().rewrite_answers([](sim::dsp::Message& answer) {
        sim::dsp::Words& words = answer.commands[0].parameters;
        if (answer.commands[0].function != 0) return;
        words.assign(122, 0);
        for (uint16_t counter = 0; counter < 61; ++counter) words[2 * counter] = counter;
    });
    const auto counters = dctl_statNIF(1);
    ASSERT_TRUE(counters);
    EXPECT_EQ(counters->back(), 49U);

    va_StatisticsNIF(1);
    va_StatisticsNIF(6);
    const std::string shown = console_.take();
    EXPECT_TRUE(contains(shown, "         1 : Emitted Frames\n\r         2 : Received Frames\n\r")) << shown;
    EXPECT_TRUE(shown.ends_with("8 : Received VLAN frames with E-RIF\n\rinvalid statistics!\n\r")) << shown;
}

TEST_F(DirectCommands, AlertsAndRefusalsBecomeAlarms) {
    dsp().raise_alert(0x1234);
    dsp().add_fault({.function = 0x9330, .status = 0x42});
    ASSERT_EQ(core::dctl_writeRegMDII(1, 4, 0, kAnswerTimeMs), 0);
    checkDspAlarm();
    EXPECT_EQ(events(), (Lines{"0: 146 01 01 03 02 01 FF 03 02 12 34", "0: 146 01 01 05 02 01 FF 03 02 00 42"}));
}

class Connect : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        dsp_commands();
    }
};

TEST_F(Connect, ReceiveThenTransmitMakeOneCall) {
    Dctl_Create_Channel(3);
    const Lines created = dsp_commands();
    EXPECT_EQ(Lines(created.end() - 7, created.end()),
              (Lines{"8000 0000", "8090 0014 00C8 0028 2710 0000 01F4", "80E3 900F",
                     "8000 0001 0080 0000 0000 0000 0000 0000", "8034 0012 0050 0028 0140 003C 0006",
                     "8021 0030 0028 000A 0000 0012 0028 000A", "805B 0017"}));

    connect(3, "02 01", "52 04 AABBCCDD  19 01 24");
    const Lines received = dsp_commands();
    ASSERT_EQ(functions(received), (Lines{"8005", "8000", "8000", "9000", "9010", "8092", "8000", "8002", "8001"}));
    EXPECT_EQ(received[0], "8005 0014 0000");
    EXPECT_TRUE(received[3].ends_with("0A0A FD0A 0010 0100 501F 5EC3 0000 0000")) << received[3];
    EXPECT_EQ(received[6], "8000 0001 0880 0000 0000 0000 2204 4433");  // the call id plus one
    EXPECT_EQ(received[8], "8001 1418 7C00 0004 0000 0001");
    EXPECT_TRUE(contains(relay_ports(), "f_ssrc: aabbccdd"));

    connect(3, "02 02", "52 04 11223344  19 01 1E  01 06 020000000099");
    EXPECT_EQ(dsp_commands(), (Lines{"8005 0014 FFD8", "8000 0000", "8000 0001 0880 0000 0000 0000 2211 4433",
                                     "8002 0030", "8001 1410 7C00 0004 0000 0001"}));
    const Lines both{"10.10.10.253:8016 > 10.10.10.2:40000", "10.10.10.253:8017 > 10.10.10.2:40001",
                     "16.0.0.1:50014 > 10.10.10.253:8016", "16.0.0.1:50015 > 10.10.10.253:8017"};
    EXPECT_EQ(nodes(), both);
    EXPECT_TRUE(contains(relay_ports(), "10.10.10.2:40000 02:00:00:00:00:99 (len=6)"));

    // A repeat renews the nodes alone.
    connect(3, "02 02");
    EXPECT_EQ(dsp_commands(), Lines{});
    EXPECT_EQ(nodes(), both);
    EXPECT_TRUE(contains(relay_ports(), "10.10.10.2:40000 00:00:00:00:00:00 (len=0)"));

    disconnect(3, "02 01");
    EXPECT_FALSE(contains(relay_ports(), "f_ssrc"));
    disconnect(3, "02 02");
    EXPECT_EQ(dsp_commands(), (Lines{"8001 1410 FC00 0004 0000 0001", "8001 1418 FC00 0004 0000 0001"}));
    EXPECT_EQ(nodes(), Lines{});
    EXPECT_EQ(dsp().channels().size(), 1U);

    g_oBlkChannel[3] = BlockState::kRequested;
    Gateway_Destroy_Channel(3);
    ticks(1);
    EXPECT_TRUE(dsp().channels().empty());
    EXPECT_EQ(g_oBlkChannel[3], BlockState::kBlocked);
}

TEST_F(Connect, IgnoresACommandWithoutAStreamOrAnAddress) {
    for (const char* stream : {"00 01", "03 01", "01 00", "01 03", "FF FF"}) {
        connect(0, stream);
        disconnect(0, stream);
    }
    for (const char* body :
         {"02 04 0A0A0A02", "1A 01 01  02 04 0A0A0A02", "1A 02 01 01", "1A 02 01 01  02 03 0A0A0A"}) {
        Dev_Connect_Voice(0, IeList{hex(body)});
    }
    EXPECT_EQ(dsp_commands(), Lines{});
}

TEST_F(Connect, AnotherFarPartyOrLegReplacesTheCall) {
    const std::array<std::array<std::string, 3>, 3> cases{{
        {kRx, "02 04 0A0A0A03", "16.0.0.1:50000 > 10.10.10.253:8002"},
        {kRx, "17 02 9C42", "16.0.0.1:50000 > 10.10.10.253:8002"},
        {"02 01", "", "16.0.0.1:50002 > 10.10.10.253:8004"},
    }};
    for (const auto& [stream, ies, node] : cases) {
        connect_both(0);
        const uint16_t first_channel = dsp().channels().at(0).id;
        connect(0, stream, ies);

        ASSERT_EQ(dsp().channels().size(), 1U);
        EXPECT_NE(dsp().channels()[0].id, first_channel);
        EXPECT_FALSE(dsp().channels()[0].transmits) << "nobody has asked for that in the new call";
        ASSERT_EQ(nodes().size(), 2U);
        EXPECT_EQ(nodes()[0], node);
        Dctl_Destroy_Channel(0);
    }
}

TEST_F(Connect, ANewCodecAndIntervalReplaceTheOld) {
    connect_both(0);
    dsp_commands();
    connect(0, kTx, "1B 01 09  2C 01 28  52 04 01223344");
    EXPECT_EQ(dsp_commands(), (Lines{"8002 0030", "8000 0000", "8001 2810 7C00 0004 0000 0001", "802B 3009",
                                     "8000 0001 0980 0000 0000 0000 0000 0000"}));

    Dev_Rtp_Band(0, IeList{hex("1B 01 04")});
    EXPECT_EQ(dsp_commands(),
              (Lines{"8000 0000", "8001 1E10 7C00 0004 0000 0001", "8000 0001 0480 0000 0000 0000 0000 0000"}));
}

TEST_F(Connect, InBandDtmfSwitchesTheDetectorOff) {
    connect(0, kRx, "0A 01 00");
    EXPECT_EQ(dsp_commands("805B").back(), "805B 0016");
    connect(0, kTx, "0A 01 00");
    EXPECT_EQ(dsp_commands("8002"), Lines{"8002 0030"});
    Set_Dtmf_Mode(0, IeList{hex("0A 01 01")});
    EXPECT_EQ(dsp_commands(), (Lines{"8002 0030", "805B 0017"}));
}

TEST_F(Connect, AClearChannelTakesNoSettingsUntilItsLastDisconnect) {
    connect_both(0, "1B 01 17");
    EXPECT_EQ(dsp().channels().at(0).payload_type, 97);
    dsp_commands();

    Set_Echo_Cancel(0, hex("01 00"));
    disconnect(0, kRx);
    EXPECT_EQ(dsp_commands(), Lines{});
    disconnect(0, kTx);
    EXPECT_EQ(functions(dsp_commands()), Lines{"8001"});
    EXPECT_FALSE(dsp().channels().at(0).transmits);
}

TEST_F(Connect, TwoPortsThatNameEachOtherAreJoinedInTheDsp) {
    connect_both(1, "02 04 0A0A0AFD  17 02 1F50");  // port 3, leg 2
    connect_both(2, "02 04 0A0A0AFD  17 02 1F4A");  // itself
    EXPECT_EQ(dsp_commands("8012"), Lines{});

    connect_both(3, "02 04 0A0A0AFD  17 02 1F46");  // port 1
    const auto channels = dsp().channels();
    ASSERT_EQ(channels.size(), 3U);
    EXPECT_EQ(channels[0].joined, channels[2].id);
    EXPECT_EQ(channels[1].joined, std::nullopt);
    EXPECT_EQ(channels[2].joined, channels[0].id);
    EXPECT_EQ(dsp_commands("8012").size(), 2U);
}

TEST_F(Connect, PagingPortsShareAHeadAndCanLeaveAndJoinAgain) {
    const std::string group = "02 04 EF010203";
    const std::string first = "16.0.0.1:50000 > 10.10.10.253:8002";
    const std::string second = "16.0.0.1:50004 > 10.10.10.253:8006";
    for (const uint8_t system : {kSystemRux, kSystemZt}) {
        g_TargetSystem_Id = system;
        const auto leave = [&](Port port) { system == kSystemZt ? disconnect(port, kRx) : Dctl_Destroy_Channel(port); };

        connect(0, kRx, group);
        connect(1, kRx, group);
        EXPECT_EQ(nodes(), (Lines{first, second}));
        leave(0);
        EXPECT_EQ(nodes(), Lines{second});
        connect(0, kRx, group);
        EXPECT_EQ(nodes(), (Lines{second, first}));
        leave(1);
        leave(0);
        EXPECT_EQ(nodes(), Lines{});
    }
    EXPECT_EQ(dsp_commands("0111"), Lines{"0111 0000 0001 015E 0302"});

    connect(0, kRx, "02 04 E0010203");
    EXPECT_EQ(nodes().size(), 2U) << "224.1.2.3 counts as a host, with RTCP";
}

TEST_F(Connect, AZtSystemOpensEachDirectionLateAndEndsWithTheDisconnect) {
    g_TargetSystem_Id = kSystemZt;
    connect_both(0, "52 04 11223344");
    const auto open = [] { return std::pair{dsp().channels().at(0).receives, dsp().channels().at(0).transmits}; };
    EXPECT_EQ(dsp_commands("8000").back(), "8000 0001 0880 0000 0000 0000 2211 4433");

    ticks(9);
    EXPECT_EQ(open(), std::pair(false, false));
    ticks(1);
    EXPECT_EQ(open(), std::pair(true, false));
    ticks(9);
    EXPECT_EQ(open(), std::pair(true, false));
    ticks(1);
    EXPECT_EQ(open(), std::pair(true, true));

    // The timer that this starts must not bring the connection back.
    connect(0, kRx);
    disconnect(0, kRx);
    disconnect(0, kTx);
    ticks(30);
    EXPECT_TRUE(dsp().channels().empty());
    EXPECT_EQ(nodes(), Lines{});
}

TEST_F(Connect, TracesKeepTheTextsThatEngineersKnow) {
    core::UT_SetDebugLevel(core::kApplicationLogPreset, 1);
    testing::internal::CaptureStdout();

    Set_PassThru_Cmd(2, Template::kToneRelayOptions);
    CheckResult_PEP(2, dspctl::CommandLevel::kConnection, 0, {}, 9999);

    connect_both(1, "56 01 10  53 04 00000000  55 00  52 04 0000000A");
    disconnect(1, kTx);
    disconnect(1, kRx);

    g_TargetSystem_Id = kSystemZt;
    connect_both(3, "52 04 11223344");
    dsp().add_fault({.function = 0x8000});
    connect(3, kTx, "52 04 55667788");

    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(contains(trace, "\nProcess_GWLNK_Msg : Dctl_Create_Channel : 2 ****************************** \r\n"));
    EXPECT_TRUE(contains(trace, "ucCmdLevel=0Result=0\npvRetData=0\n"));
    EXPECT_TRUE(contains(trace, "0 = 43. vm_CallSrtpSetup(port(1/1),  RX, ssrc(a), SRTP_DELETE)\n"));
    EXPECT_TRUE(contains(trace, "0 = 44. vm_CallSrtpSetup(port(1/1), TX, ssrc(a), SRTP_DELETE)\n"));
    EXPECT_TRUE(contains(console_.take(), "[ss] SSRC Changed !!!.  ("));
    EXPECT_TRUE(contains(trace, "\nError in DCTL_SetRtpSsrcHeader #################\r\n")) << "the re-connect's own";
}

TEST_F(Connect, StopsWhenTheDspHasNoChannelAndUsesOneThatIsLeftOver) {
    dsp().add_fault({.function = 0x0010});
    connect(0, kRx);
    EXPECT_EQ(dsp_commands().back(), "0010 0002 0000");
    EXPECT_FALSE(has_connection(0));
    EXPECT_EQ(nodes(), Lines{});

    // Three refused tear-downs in a row are borne, and a good one starts the count anew.
    for (int round = 0; round < 2; ++round) {
        dsp().add_fault({.function = 0x0011, .times = 3});
        for (int call = 0; call < 4; ++call) {
            connect_both(0);
            EXPECT_EQ(dsp().channels().size(), 1U);
            EXPECT_EQ(nodes().size(), 4U);
            Dctl_Destroy_Channel(0);
            EXPECT_FALSE(has_connection(0));
        }
        EXPECT_TRUE(dsp().channels().empty());
    }
}

TEST_F(Connect, ATraceIsDisarmedEvenIfNobodyWantsItAnyMore) {
    set_redirect_macs(Redirect::kRawEthernet, {2, 0, 0, 0, 0, 0x99}, {2, 0, 0, 0, 0, 5});
    g_udtrace[0] = true;
    Dctl_Create_Channel(0);
    const Lines armed = dsp_commands();
    const auto redirect = std::find(armed.begin(), armed.end(), "0001 0002 0000 9900 0002 0000 0500 9B88");
    ASSERT_GT(armed.end() - redirect, 10);
    EXPECT_EQ(Lines(redirect + 1, redirect + 10),
              (Lines{"00FB 0001", "0E01 0001", "0E00 0001", "0803 0001", "0802 0001", "1010 0001", "1011 0001",
                     "1012 0001", "1013 0001"}));

    g_udtrace[0] = false;
    Dctl_Destroy_Channel(0);
    const Lines disarmed = dsp_commands();
    EXPECT_EQ(Lines(disarmed.begin(), disarmed.begin() + 9),
              (Lines{"0E01 0000", "0E00 0000", "0803 0000", "0802 0000", "1010 0000", "1011 0000", "1012 0000",
                     "1013 0000", "00FB 0000"}));
}

}  // namespace
}  // namespace gw::test
