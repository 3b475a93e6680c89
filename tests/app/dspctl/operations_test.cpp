// What each operation of dctl.h sends, and what it leaves behind when the DSP refuses.
#include <arpa/inet.h>

#include "app/core/addressing.h"
#include "app/core/guarded.h"
#include "app/dspctl/mspcmds/extract.h"
#include "app/dspctl/tone_tables.h"
#include "sim/host/process.h"
#include "tests/app/dspctl/fixture.h"

namespace gw::dspctl {
namespace {

using namespace std::chrono_literals;

// Status of a call that was given async(n): the call returns at once, and the outcome is read
// later with result(n).
constexpr int kPending = DCTL_ERR_REQUEST_PENDING;
// A command is written as its function code followed by its parameter words. For 8000, the first
// parameter 0000 closes the voice and 0001 opens it.
constexpr char kClose[] = "8000 0000";
// RTP header bytes appear swapped within each word. 0080 is the first byte 0x80 followed by
// payload type 0, and 3412 7856 is the SSRC 0x12345678. Other codecs change just the payload type,
// so type 8 gives 0880 and type 18 gives 1280.
constexpr char kOpen[] = "8000 0001 0080 0000 0000 0000 3412 7856";

// ---- The device

TEST_F(DspStack, TheDeviceIsSetUp) {
    // The flags fill the top byte from bit 15 downwards: 1,0,0,1,1 gives 0x98, and 32 slots give
    // 0x20 below it, hence 9820. In the next word k13 adds 0x0400 to h14's 0x1FF, hence 05FF.
    TdmParams tdm{.bus = {.k1_to_k8 = {1, 0, 0, 1, 1}, .time_slots = 32, .k13 = 1, .h14 = 511, .h16 = 511}};
    EXPECT_EQ(DCTL_SetTDMParams(0, tdm), 0);
    EXPECT_EQ(sent(), (Lines{"0417 0001", "0405 0001", "0407 9820 05FF 01FF 0000"}));
    // 1023 slots (0x3FF) need more than the low byte that held 32 above. That byte becomes FF, and
    // the last word, zero in the first set-up, is now in use.
    tdm = {4, 1, {.bus_id = 3, .time_slots = 1023, .k12 = 1, .h14 = 0xC01}};
    EXPECT_EQ(DCTL_SetTDMParams(0, tdm), 0);
    EXPECT_EQ(sent().back(), "0407 00FF C801 0000 000F");
    tdm.bus_count = 2;
    EXPECT_EQ(DCTL_SetTDMParams(0, tdm), DCTL_ERR_INVALID_PARAM);

    // The same call with a single address succeeds below, after address_device(), so it depends on
    // what that sends. The two malformed lists that follow are refused for their content even at
    // this stage.
    EXPECT_EQ(DCTL_SetDeviceIPAddr(0, {}), DCTL_ERR_INVALID_OPERATION);
    EXPECT_EQ(DCTL_SetDeviceIPAddr(0, {.count = 11, .several = true}), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_SetDeviceIPAddr(0, {.count = 2, .several = true, .addresses = {1}}), DCTL_ERR_INVALID_PARAM);
    address_device();
    EXPECT_EQ(sent(), (Lines{"0100 0001 0000 0000 0100 0002 0000 0500 0008", "0302 0201", "0303 0A0A FD0A"}));
    EXPECT_EQ(DCTL_SetDeviceIPAddr(0, {.count = 1, .several = true, .addresses = {1}}), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_SetDeviceIPAddr(0, {.addresses = {inet_addr("1.2.3.4")}}), 0);
    EXPECT_EQ(sent(), Lines{"0303 0201 0403"});
}

// ---- A connection's life

TEST_F(DspStack, AConnectionIsSetUpInOneMessage) {
    // Both device-wide commands are refused here and the creation still succeeds, so these two
    // refusals are tolerated. They also go out just once: the second connection below starts
    // directly with 0010.
    dsp().add_fault({.function = 0x010A});
    dsp().add_fault({.function = 0x0013});
    ASSERT_EQ(DCTL_CreateConnection(0, 3, ConnectionType::kVoip, 5, 1), 0);
    // The log is read before sent(), which lists what was sent since its previous call. The last
    // message carries everything from 8001 to 8092, seven commands, after three that were sent
    // ahead of it.
    EXPECT_EQ(dsp().log().back().commands.size(), 7U);
    EXPECT_EQ(sent(),
              (Lines{"010A 0001", "0013 0004", "0010 0002 0005", "8001 143B 7C00 0004", kOpen,
                     "8090 0014 00C8 0014 2710 0000 01F4", "8005 0000 0000", "805B 0001", "8002 0030", "8092 0101"}));

    // A fax connection asks for channel type 7 instead of 2 and configures 8003 and 8026 in place
    // of the voice commands. Its voice is not opened, which decides how it is destroyed below.
    ASSERT_EQ(DCTL_CreateConnection(0, 4, ConnectionType::kFoip, 8, 0, async(1)), kPending);
    EXPECT_EQ(result(1), 0);
    EXPECT_EQ(std::pair(completions(1)[0].id, completions(1)[0].level), std::pair(4U, CommandLevel::kConnection));
    EXPECT_EQ(sent(), (Lines{"0010 0007 0008", "8003 2300 00FF 0000", "8026 000A"}));

    EXPECT_EQ(DCTL_CreateConnection(0, 3, ConnectionType::kVoip, 5, 1), DCTL_ERR_INVALID_CONNID);
    EXPECT_EQ(DCTL_CreateConnection(0, 5, ConnectionType::kVoip, 5, 2), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_CreateConnection(7, 5, ConnectionType::kVoip, 5, 1), DCTL_ERR_INVALID_DEVICE_ID);
    EXPECT_EQ(DCTL_DestroyConnection(4), 0);
    EXPECT_EQ(sent(), Lines{"0011 0029"}) << "its voice was never open";
}

TEST_F(DspStack, ARefusedSetUpLeavesAConnectionToDestroy) {
    // Refusing 0010 means that no channel exists, so the connection is dropped and its number is
    // free for the next attempt.
    dsp().add_fault({.function = 0x0010});
    EXPECT_EQ(DCTL_CreateConnection(0, 1, ConnectionType::kVoip, 1, 1), kRefused);
    EXPECT_EQ(DCTL_DestroyConnection(1), DCTL_ERR_INVALID_CONNID);

    // Here the channel exists by the time 805B is refused, so the connection stays and the caller
    // has to destroy it. The 8000 command stood earlier in the same message, which is why the
    // destruction closes the voice first.
    dsp().add_fault({.function = 0x805B});
    EXPECT_EQ(DCTL_CreateConnection(0, 1, ConnectionType::kVoip, 1, 1), kRefused);
    dsp().clear_log();
    EXPECT_EQ(DCTL_DestroyConnection(1), 0);
    EXPECT_EQ(sent(), (Lines{kClose, "0011 0028"}));
    EXPECT_TRUE(dsp().channels().empty());
}

TEST_F(DspStack, WhileAConnectionIsDestroyedOnlyDestructionsAreTaken) {
    create(1);
    // The refused round goes first because it leaves connection 1 alive for the second round.
    // Requests 1 and 2 belong to the first round, 3 and 4 to the second.
    for (const bool refused : {true, false}) {
        const uint32_t first = refused ? 1 : 3;
        // The unanswered StopTone keeps the connection busy, so both destructions are accepted and
        // wait behind it. Any other operation is turned away from the moment a destruction is
        // queued.
        dsp().add_fault({.kind = Fault::kSilence, .function = 0x8014});
        // Two refusals, one for each queued destruction: after the first fails, the second is
        // tried on its own account instead of inheriting the result.
        if (refused) dsp().add_fault({.function = 0x0011, .times = 2});
        ASSERT_EQ(DCTL_StopTone(1, 0, async(9)), kPending);
        ASSERT_EQ(DCTL_DestroyConnection(1, async(first)), kPending);
        ASSERT_EQ(DCTL_DestroyConnection(1, async(first + 1)), kPending);
        EXPECT_EQ(DCTL_DisableConnection(1), DCTL_ERR_CONN_DESTROYING);

        time_out(0x8014);
        // If the first destruction succeeds, the second finds the connection gone and ends with
        // DCTL_ERR_CONN_DESTROYING. If both are refused, the connection is usable again, as the
        // StopTone shows.
        EXPECT_EQ(result(first), refused ? kRefused : 0);
        EXPECT_EQ(result(first + 1), refused ? kRefused : DCTL_ERR_CONN_DESTROYING);
        EXPECT_EQ(DCTL_StopTone(1, 0), refused ? 0 : DCTL_ERR_INVALID_CONNID);
    }
}

TEST_F(DspStack, EnablingNeedsAnIpHeaderWhichCanComeInHalves) {
    create(1);
    EXPECT_EQ(DCTL_SetConnIpParams(1, {}), DCTL_ERR_INVALID_OPERATION);
    address_device();
    EXPECT_EQ(DCTL_EnableConnection(1), DCTL_ERR_IP_HEADER_NOT_SET);
    // The call reports the missing destination but keeps the port: 8002 (0x1F42) turns up as 421F
    // in the header sent below.
    EXPECT_EQ(DCTL_SetConnSrcUdp(1, htons(8002)), DCTL_ERR_DEST_IP_UDP_MISSING);
    dsp().clear_log();

    // Set before the destination, since it goes into the header built by that call. 46 shifted
    // left by two is 0xB8, which shares a word with the version byte 45, hence B845.
    core::g_ucDSCP = 46;
    EXPECT_EQ(DCTL_SetConnDestIpUdp(1, inet_addr("16.0.0.1"), htons(50000)), 0);
    // Enabling and disabling send the same 8001 command apart from bit 0x08 of its first word: 33
    // when enabled, 3B when disabled. The high byte, 0x14, is the packet interval of 20 ms.
    EXPECT_EQ(DCTL_EnableConnection(1), 0);
    EXPECT_EQ(DCTL_DisableConnection(1), 0);
    EXPECT_EQ(sent(), (Lines{"9000 0100 B845 0000 0000 0040 1180 0000 0A0A FD0A 0010 0100 421F 50C3 0000 0000",
                             "8001 1433 7C00 0004", "8001 143B 7C00 0004"}));
}

TEST_F(DspStack, WiresharkReadsTheHeadersThatTheDspWasGiven) {
    core::g_wVlanTag = 100;
    core::g_oPriorityTag = 5;
    core::g_ucDSCP = 46;
    create_running(1);
    // The header can't change under an open voice, so the command is wrapped in a close and an
    // open. The VLAN word is 5 << 13 | 100 = 0xA064, sent as 64A0 after the type 0x8100.
    ASSERT_EQ(DCTL_SetEthMac(1, CommandLevel::kConnection, kBoardMac, kRelayMac), 0);
    EXPECT_EQ(sent(), (Lines{kClose, "9010 0001 0000 0000 0100 0002 0000 0500 0081 64A0 0008", kOpen}));

    // Allocated once and not freed, so the callback, which captures nothing, still has a valid
    // string to write to if a frame arrives after the test body has returned.
    static auto& frame = *new core::Guarded<std::string>;
    dsp().connect_ethernet([](Bytes bytes) { frame.store(test::to_hex(bytes)); });
    // 40 ms is twice the default packet interval of 20 ms, so a packet is due when the DSP runs.
    sim::clock::advance(40ms);
    dsp().pass();

    // The leading 0 is the offset that text2pcap expects before the bytes of a hex dump. The port
    // must be named as RTP, because tshark has no sure sign in a UDP packet that it carries RTP.
    std::string command =
        "echo 0 " + frame.load() + " | text2pcap -q - - 2>/dev/null | tshark -r - -d udp.port==50000,rtp -T fields";
    for (const char* field : {"eth.dst", "eth.src", "vlan.priority", "vlan.id", "ip.dsfield", "ip.flags.df", "ip.ttl",
                              "ip.src", "ip.dst", "udp.srcport", "rtp.version", "rtp.p_type", "rtp.ssrc"}) {
        command += std::string{" -e "} + field;
    }
    // The expected values match the settings above: 0xb8 is DSCP 46 with two zero bits below it,
    // and the addresses and the SSRC come out in their normal order, which confirms the byte
    // swapping of the commands.
    EXPECT_EQ(sim::run_shell(command + " -E separator=, 2>/dev/null").output,
              "00:00:00:00:00:01,02:00:00:00:00:05,5,100,0xb8,1,128,10.10.10.253,16.0.0.1,8002,2,0,0x12345678\n");
}

// ---- Media

TEST_F(DspStack, MediaOperationsSendTheirCommands) {
    constexpr int kInvalid = DCTL_ERR_INVALID_PARAM;
    constexpr char kOpenAlaw[] = "8000 0001 0880 0000 0000 0000 3412 7856";
    // All rows run in order on connection 1 and build on each other. Codec 7 is first refused,
    // with the voice reopened in codec 8, because it has no payload type. After 99 (0x63) is
    // assigned it is accepted and opens with 6380. The 98 set in between is for receiving, so it
    // does not appear there. Rows with an empty command list must fail before anything is sent.
    const struct {
        int (*operation)();
        int status;
        Lines commands;
    } rows[] = {
        {[] { return DCTL_SetPacketInterval(1, 30); }, 0, {kClose, "8001 1E33 7C00 0004", kOpen}},
        {[] { return DCTL_SetPacketInterval(1, 10); }, kInvalid, {}},
        {[] { return DCTL_SetPacketInterval(1, 25); }, kInvalid, {}},
        {[] { return DCTL_SetCodecType(1, 8); }, 0, {kClose, kOpenAlaw}},
        {[] { return DCTL_SetCodecType(1, 3); }, kInvalid, {}},
        {[] { return DCTL_SetCodecType(1, 32); }, kInvalid, {}},
        {[] { return DCTL_SetCodecType(1, 7); }, kInvalid, {kClose, kOpenAlaw}},  // it has no payload type yet
        {[] { return DCTL_SetPayloadType(1, 7, 99, PayloadDirection::kBoth); }, 0, {"802B 0C63", "802D 0C63"}},
        {[] { return DCTL_SetPayloadType(1, 7, 98, PayloadDirection::kReceive); }, 0, {"802D 0C62"}},
        {[] { return DCTL_SetCodecType(1, 7); }, 0, {kClose, "8000 0001 6380 0000 0000 0000 3412 7856"}},
        {[] { return DCTL_SetRtpSsrcHeader(1, 0xA1B2C3D4); }, 0, {"8000 0001 6380 0000 0000 0000 B2A1 D4C3"}},
        {[] { return DCTL_EchoCancellorReset(1); }, 0, {"8006 9087"}},
        {[] { return DCTL_SendNteEvent(1, {.first = 0x10005}); }, 0, {"801E 0005 0001"}},
        {[] { return DCTL_StartTone(1, 1, 74, 0); },
         0,
         {"8009 0009 0000 0000 0000 0000 0000 0000 0000 03AD 00DC 0538 00C8 0064 0064 0000 0000"}},
        {[] { return DCTL_StartTone(1, 0, 15, 0); },
         0,
         {"8009 FF00 0000 0000 0000 0000 0000 0000 0000 01A9 00E8 0000 0000 00C8 00C8 0000 0000 "
          "01A9 00E8 0000 0000 00C8 0D48 0000 0000"}},
        {[] { return DCTL_StartTone(1, 0, 84, 0); }, kInvalid, {}},
        {[] { return DCTL_StartTone(1, 2, 1, 0); }, kInvalid, {}},
        {[] { return DCTL_StartTone(1, 0, 1, 2); }, kInvalid, {}},
        {[] { return DCTL_StartTone(1, 0, 2, 0); }, kInvalid, {}},
        {[] { return DCTL_StartTone(1, 0, 3, 0); }, kInvalid, {}},
        {[] { return DCTL_StopTone(2, 0); }, DCTL_ERR_INVALID_CONNID, {}},
    };
    // Done before the rows run: a level of 693 in tone 2 and a count of five segments in tone 3
    // make the rows that start these tones end in DCTL_ERR_INVALID_PARAM, with nothing sent.
    astCountryInfoList_g.update([](CountryTables& tables) {
        tables[0].tones[2].segments[0].level2 = 693;
        tables[0].tones[3].segment_count = 5;
    });
    create_running(1);
    for (const auto& row : rows) {
        // The trace shows the row's index, as the rows have no names.
        SCOPED_TRACE(&row - rows);
        EXPECT_EQ(row.operation(), row.status);
        EXPECT_EQ(sent(), row.commands);
    }
}

TEST_F(DspStack, ARefusedChangeRestoresTheCodecButNotTheVoice) {
    create_running(1);
    // The first 8000 closes the voice and passes; the fault hits the second, which opens it with
    // codec 18 (0x12). The library then reopens with the old payload type 0.
    dsp().add_fault({.function = 0x8000, .after = 1});
    EXPECT_EQ(DCTL_SetCodecType(1, 18), kRefused);
    EXPECT_EQ(sent(), (Lines{kClose, "8000 0001 1280 0000 0000 0000 3412 7856", kOpen}));
    // 80 ms is accepted for codec 18 further down, so a refusal here proves that the codec was
    // rolled back.
    EXPECT_EQ(DCTL_SetPacketInterval(1, 80), DCTL_ERR_INVALID_PARAM) << "the codec is still G.711";

    // This time the refusal comes between the close and the open, and no open follows: the voice
    // stays closed until the connection is enabled.
    dsp().add_fault({.function = 0x8001});
    EXPECT_EQ(DCTL_SetPacketInterval(1, 20), kRefused);
    EXPECT_EQ(sent(), (Lines{kClose, "8001 1433 7C00 0004"}));

    // With the voice closed, changing the codec sends nothing and is just remembered. The interval
    // goes out at once as 8001 with 0x50 = 80, and enabling repeats it and opens with payload type
    // 18.
    EXPECT_EQ(DCTL_SetCodecType(1, 18), 0);
    EXPECT_EQ(DCTL_SetPacketInterval(1, 80), 0);
    EXPECT_EQ(DCTL_EnableConnection(1), 0);
    EXPECT_EQ(sent(), (Lines{"8001 5033 7C00 0004", "8001 5033 7C00 0004", "8000 0001 1280 0000 0000 0000 3412 7856"}));
}

TEST_F(DspStack, LoopsRunOnBothConnections) {
    const uint16_t first = create(1);
    const uint16_t second = create(2);
    // In the join of type 5 each side is told the other's channel: the first gets 0029 and the
    // second 0028. The row for type 11 has to be last, because it closes both voices and the check
    // after the loop relies on that.
    const struct {
        uint16_t type;
        Lines commands;
        std::vector<uint16_t> channels;
    } rows[] = {
        {5, {"8012 0005 0029", "8012 0005 0028"}, {first, second}},
        {9, {"8012 0000"}, {first}},
        {1, {"8012 0001"}, {first}},
        {7, {"9201", "9201", "9200 0002"}, {first, second, first}},
        {11, {kClose, kClose}, {first, second}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DCTL_Loopback(1, 2, LoopbackType{row.type}), 0);
        std::vector<uint16_t> channels;
        // Collected before sent() is called, since that call takes the log. The channels tell
        // which side each command went to, which the command text alone does not show.
        for (const auto& message : dsp().log()) channels.push_back(message.channel);
        EXPECT_EQ(channels, row.channels);
        EXPECT_EQ(sent(), row.commands);
    }
    EXPECT_EQ(DCTL_Loopback(1, 2, LoopbackType::kJoinG711), DCTL_ERR_INVALID_OPERATION) << "the voices are closed";
    EXPECT_EQ(DCTL_Loopback(1, 1, LoopbackType::kJoin), DCTL_ERR_INVALID_CONNID);
    // Lets the first side's command pass and refuses the second's, so a loop that is only half
    // made is reported as a failure.
    dsp().add_fault({.function = 0x8012, .after = 1});
    EXPECT_EQ(DCTL_Loopback(1, 2, LoopbackType::kJoin), kRefused);
}

TEST_F(DspStack, ALoopNeverWaitsForAPartnerThatCannotCome) {
    create(1);
    create(2);
    const auto release_answers = [] {
        sim::clock::advance(1s);
        dsp().pass();
    };

    // Two crossing loops, each holding its first connection while the answer is late and then
    // needing the one that the other holds. One has to give way with an error, or both would wait
    // for ever.
    dsp().add_fault({.kind = Fault::kDelay, .times = 2, .delay = 1s});
    ASSERT_EQ(DCTL_Loopback(1, 2, LoopbackType::kJoin, async(1)), kPending);
    ASSERT_EQ(DCTL_Loopback(2, 1, LoopbackType::kJoin, async(2)), kPending);
    release_answers();
    EXPECT_EQ(result(1), 0);
    EXPECT_EQ(result(2), DCTL_ERR_INVALID_OPERATION);

    // A fault that names no function hits whatever is sent next. The late answer goes to the
    // loop's first command and the silence to the destruction, so connection 2 is still being
    // destroyed when the loop turns to it.
    dsp().add_fault({.kind = Fault::kDelay, .delay = 1s});
    dsp().add_fault({.kind = Fault::kSilence});
    ASSERT_EQ(DCTL_Loopback(1, 2, LoopbackType::kJoin, async(3)), kPending);
    ASSERT_EQ(DCTL_DestroyConnection(2, async(4)), kPending);
    release_answers();
    EXPECT_EQ(result(3), DCTL_ERR_CONN_DESTROYING);
}

// ---- Pass-through

TEST_F(DspStack, APassThroughGivesTheAnswerIfItFits) {
    create(1);
    // The length byte 0A says 10 bytes, which is not a multiple of four, and the body lacks the
    // pad word. It is accepted as it is, and the answer comes back padded to 12 bytes.
    const auto unpadded = test::hex("0A00 0002 2680 0000 0A00");
    const GtlMsg message = make_message(kApplicationMessage, 0, unpadded);
    test::Buffer answer(12);
    size_t length = 99;
    ASSERT_EQ(DCTL_PassThru(1, CommandLevel::kConnection, message, {}, answer, &length), 0);
    EXPECT_EQ(test::to_hex(std::span{answer}.first(length)), "0A 02 02 02 26 80 00 00 00 00 00 00");
    // One byte short of the padded answer, the call still returns 0. A caller learns that the
    // answer was not delivered from the length of 0, so both have to be checked.
    EXPECT_EQ(DCTL_PassThru(1, CommandLevel::kConnection, message, {}, std::span{answer}.first(11), &length), 0);
    EXPECT_EQ(length, 0U);

    ASSERT_EQ(DCTL_PassThru(1, CommandLevel::kConnection, message, async(1)), kPending);
    EXPECT_EQ(result(1), 0);
    // The second byte is 04 against 02 above, the call in between having used 03.
    EXPECT_EQ(completions(1)[0].response, "0A 04 02 02 26 80 00 00 00 00 00 00");
    dsp().clear_log();

    // A length of 6 is less than the 8 bytes of a command's header, and a length of 0x20 runs past
    // the end of the body. Both are caught before anything is sent.
    EXPECT_EQ(pass(1, "0600 0002 2680"), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(pass(1, "2000 0002 2680 0000"), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_PassThru(1, CommandLevel{3}, message), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_PassThru(1, CommandLevel::kConference, message), DCTL_ERR_INVALID_CONF_ID);
    EXPECT_TRUE(sent().empty());
}

TEST_F(DspStack, TheLibraryRemembersWhatWasPassedThrough) {
    // Bytes are swapped here, so these are 0302 with 0201, as address_device() sends it, and 0013
    // with 1004. The latter includes the 0004 that a first creation would ask for, so the creation
    // below goes straight to 0010.
    for (const char* command : {"0A00 0006 0203 0000 0102", "0A00 0006 1300 0000 0410"}) {
        ASSERT_EQ(DCTL_PassThru(0, CommandLevel::kDevice, make_message(kApplicationMessage, 0, test::hex(command))), 0);
    }
    dsp().clear_log();
    ASSERT_EQ(DCTL_CreateConnection(0, 1, ConnectionType::kVoip, 1, 1), 0);
    EXPECT_EQ(sent().at(1), "0010 0002 0001") << "the SPU features are on already";

    // Four commands in one body: 8000, 8001, 8006 and 9000. Each is expected to replace the
    // library's own idea of these parameters, so that later operations start from the passed
    // values.
    ASSERT_EQ(pass(1,
                   "1A00 0002 0080 0000 0100 8108 0000 0000 0000 AABB CCDD 1122 3344 0000"
                   "1200 0002 0180 0000 5A1E F7A5 0900 0000 0100 0000"
                   "0A00 0002 0680 0000 8794 0000"
                   "2600 0002 0090 0000 0001 4520 0000 0000 0000 4011 0000 01020304 05060708 0001 0002 0000 0000"),
              0);
    // A refused command must leave no mark: EchoCancellorReset() below still sends 9487, from the
    // 8794 that was accepted, and not the zero of this one.
    dsp().add_fault({});
    ASSERT_EQ(pass(1, "0A00 0002 0680 0000 0000"), kRefused);
    dsp().clear_log();

    EXPECT_EQ(DCTL_EnableConnection(1), 0);
    EXPECT_EQ(DCTL_SetRtpSsrcHeader(1, 1), 0);
    EXPECT_EQ(DCTL_EchoCancellorReset(1), 0);
    EXPECT_EQ(DCTL_SetConnIpParams(1, {}), 0);
    // Each operation alters its own part. Enabling clears bit 0x08, so 1E5A goes out as 1E52. The
    // SSRC becomes 1 while the word 0881 and the contributing source 2211 4433 stay. The empty IP
    // parameters reset the addresses and the type of service, but the time to live keeps the
    // passed 0x40 instead of 0x80.
    EXPECT_EQ(sent(), (Lines{"8001 1E52 A5F7 0009", "8000 0001 0881 0000 0000 0000 0000 0100 2211 4433", "8006 9487",
                             "9000 0100 0045 0000 0000 0000 1140 0000 0000 0000 0000 0000 0000 0000 0000 0000"}));
}

TEST(ExtractVoipParams, GainsAreSignedAndShortCommandsChangeOnlyWhatTheyHave) {
    SVoIPChnlParams params;
    // CEFF is 0xFFCE, which is -50 as a signed word. The second command's length of 0A covers one
    // parameter, so the FFFF behind it is padding and j1 keeps its 200. The third ends before the
    // time to live, which stays at 128.
    const auto body =
        test::hex("0C00 0002 0580 0000 CEFF 3C00  0A00 0002 9080 0000 2800 FFFF  0C00 0002 0090 0000 0001 4500");
    EXPECT_FALSE(VCORE_ExtractVoIPParams(make_message(kApplicationMessage, 0, body), params));
    EXPECT_EQ(std::tuple(params.gain.g0, params.gain.g1), std::tuple(-50, 60));
    EXPECT_EQ(std::tuple(params.jitter_buffer.j0, params.jitter_buffer.j1), std::tuple(40, 200));
    EXPECT_EQ(params.ip_header.time_to_live, 128);
}

// ---- Fax

TEST_F(DspStack, ASwitchToT38ReplacesTheChannel) {
    create_running(1);
    ASSERT_EQ(DCTL_SwitchToT38(1, std::nullopt), 0);
    // The new channel is 41 (0x29), while the voice channel destroyed before it was 40 (0x28). The
    // 0010 command repeats the connection's own last word, 0001.
    EXPECT_EQ(dsp().log().back().channel, 41);
    EXPECT_EQ(dsp().log().back().commands[0].index, 2);
    EXPECT_EQ(sent(), (Lines{kClose, "0011 0028", "0010 0007 0001", "8003 2300 00FF 0000", "8026 000A"}));

    EXPECT_EQ(DCTL_SwitchToT38(1, std::nullopt), DCTL_ERR_T38_SWITCH_NOT_ALLOWED);
    EXPECT_EQ(DCTL_SetRtpSsrcHeader(1, 1), DCTL_ERR_UNSUPPORTED);
    // The IP header that create_running() had set does not carry over to the new channel, so it
    // has to be given again before the connection can be enabled.
    EXPECT_EQ(DCTL_EnableConnection(1), DCTL_ERR_IP_HEADER_NOT_SET);
    ASSERT_EQ(DCTL_SetConnIpParams(1, {}), 0);
    dsp().clear_log();
    EXPECT_EQ(DCTL_EnableConnection(1), 0);
    EXPECT_EQ(sent(), (Lines{"8001 1431 3C00 0004", "8000 0002"}));

    // These options and the level of 10 (000A) are what the switch has already sent, so the call
    // sends nothing. The next two calls each change one part and send one command, 8026 for the
    // level and 8003 for the options.
    T38Options options{.options = {.x1 = 1, .x3 = 3}, .level = 10};
    EXPECT_EQ(DCTL_ConfigureT38Options(1, options), 0);
    options.level = 7;
    EXPECT_EQ(DCTL_ConfigureT38Options(1, options), 0);
    options.options = {3, 0, 2, 1, 6, 1, 1, 2, 5};
    EXPECT_EQ(DCTL_ConfigureT38Options(1, options), 0);
    EXPECT_EQ(sent(), (Lines{"8026 0007", "8003 D133 00FF 0015"}));

    create(2);
    // On a voice connection the options are stored without being sent. The switch with
    // keep_existing then uses them in place of the defaults: D133 and 0007 instead of 2300 and
    // 000A.
    EXPECT_EQ(DCTL_ConfigureT38Options(2, options), 0);
    EXPECT_EQ(DCTL_SwitchToT38(2, T38Options{.keep_existing = true}), 0);
    EXPECT_EQ(sent(), (Lines{kClose, "0011 002A", "0010 0007 0002", "8003 D133 00FF 0015", "8026 0007"}));
}

TEST_F(DspStack, ASwitchThatFailsAtAnyStepIsReportedOnce) {
    uint32_t request = 0;
    for (const auto kind : {Fault::kRefuse, Fault::kSilence}) {
        // The five commands of a switch in the order they are sent: close the voice, destroy the
        // channel, create the new one, then configure it twice.
        for (const uint16_t function : {0x8000, 0x0011, 0x0010, 0x8003, 0x8026}) {
            SCOPED_TRACE(testing::Message{} << kind << " " << function);
            create(1);
            dsp().add_fault({.kind = kind, .function = function});
            ASSERT_EQ(DCTL_SwitchToT38(1, std::nullopt, async(++request)), kPending);
            if (kind == Fault::kSilence) time_out(function);
            EXPECT_EQ(result(request), kind == Fault::kRefuse ? kRefused : DCTL_ERR_TIMEOUT);

            // Whichever step failed, the connection still exists and can be destroyed without
            // leaving a channel in the DSP. The next round depends on this, as it creates
            // connection 1 again.
            EXPECT_EQ(DCTL_DestroyConnection(1), 0);
            EXPECT_TRUE(dsp().channels().empty());
        }
    }
}

TEST_F(DspStack, AConnectionThatLostItsChannelLeavesTheNumberToOthers) {
    const uint16_t lost = create(1);
    // The old channel is already destroyed when the new one is refused, so connection 1 is left
    // with no channel at all.
    dsp().add_fault({.function = 0x0010});
    ASSERT_EQ(DCTL_SwitchToT38(1, std::nullopt), kRefused);

    // Makes the DSP hand the lost channel's number to the next connection: an answer to a creation
    // carries a status of 0 and then the channel.
    dsp().rewrite_answers([lost](sim::dsp::Message& answer) {
        for (auto& command : answer.commands) command.parameters = {0, lost};
    });
    EXPECT_EQ(create(2), lost);
    EXPECT_EQ(DCTL_DisableConnection(1), DCTL_ERR_INVALID_OPERATION);
    EXPECT_EQ(DCTL_DestroyConnection(1), 0);
    // Destroying connection 1 must send nothing. A 0011 with the old number would take the channel
    // away from connection 2, which the StopTone shows to be still working.
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(DCTL_StopTone(2, 0), 0);
}

}  // namespace
}  // namespace gw::dspctl
