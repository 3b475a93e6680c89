// Boot and dump, conferences, caller id and speech.

#include "app/core/guarded.h"
#include "app/dspctl/boot.h"
#include "app/dspctl/caller_id.h"
#include "app/dspctl/conference.h"
#include "app/dspctl/speech.h"
#include "tests/app/dspctl/fixture.h"

namespace gw::dspctl {
namespace {

using namespace std::chrono_literals;
using test::Buffer;
using test::operator+;

constexpr int kPending = DCTL_ERR_REQUEST_PENDING;
constexpr uint32_t kMuLaw = 0;
constexpr uint32_t kALaw = 8;

Buffer ramp(size_t size) {
    Buffer bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

// 3001 bytes of code for address 0x100, and three of data for the end of the second region.
Buffer image() {
    return test::hex("24000000 B90B0000 00010000  DD0B0000 03000000 FD1F0009  00000009 10000000  00010000") +
           ramp(3001) + test::hex("AABBCC");
}

int stop_firmware() {
    Buffer byte(1);
    uint32_t count = 0;
    bool ended = false;
    return DCTL_GetCoreDump(0, 0, byte, count, 0, ended);
}

TEST_F(DspStack, AnImageIsBootedAndCanBeDumped) {
    EXPECT_EQ(DCTL_AssignBootMAC(0), DCTL_ERR_DEVICE_STATE);
    create(1);
    ASSERT_EQ(stop_firmware(), 0);
    EXPECT_EQ(DCTL_StopTone(1, 0), DCTL_ERR_INVALID_CONNID);
    EXPECT_EQ(DCTL_CreateConnection(0, 1, ConnectionType::kVoip, 1, 1), DCTL_ERR_DEVICE_NOT_UP);
    EXPECT_EQ(DCTL_BootDevice(0, image()), DCTL_ERR_MASS_ASSIGN_STATE);

    dsp().clear_log();
    ASSERT_EQ(DCTL_AssignBootMAC(0), 0);
    EXPECT_TRUE(sent().at(0).starts_with("0000 001A 1B1C 1D1E "));
    EXPECT_EQ(DCTL_AssignBootMAC(0), DCTL_ERR_MASS_ASSIGN_STATE);
    ASSERT_EQ(DCTL_BootDevice(0, image()), 0);
    dsp().clear_log();
    ASSERT_EQ(DCTL_CreateConnection(0, 1, ConnectionType::kVoip, 1, 1), 0);
    EXPECT_EQ(sent().at(0), "010A 0001") << "the new firmware has been told nothing";

    Buffer dump(3001);
    uint32_t count = 0;
    bool ended = true;
    ASSERT_EQ(DCTL_GetCoreDump(0, 0, dump, count, 0x100, ended), 0);
    EXPECT_EQ(dump, ramp(3001));
    EXPECT_FALSE(ended);
    ASSERT_EQ(DCTL_GetCoreDump(0, 1, dump, count, 0x1FFB, ended), 0);
    EXPECT_EQ(test::to_hex(std::span{dump}.first(6)), "00 00 AA BB CC 05");
    EXPECT_EQ(count, 3006U);
    EXPECT_TRUE(ended);
    EXPECT_EQ(DCTL_GetCoreDump(0, 3, dump, count, 0, ended), DCTL_ERR_DUMP_MEMORY_INDEX);
    EXPECT_EQ(DCTL_GetCoreDump(0, 1, dump, count, 0x2000, ended), DCTL_ERR_DUMP_OFFSET);
}

TEST_F(DspStack, ABootThatFailsHasToBeginAgain) {
    ASSERT_EQ(stop_firmware(), 0);
    dsp().add_fault({.after = 1});
    EXPECT_EQ(DCTL_AssignBootMAC(0), DCTL_ERR_MASS_ASSIGN_FAILED);

    const struct {
        Fault fault;
        size_t image_size;
        int status;
    } rows[] = {
        {{.after = 99}, 3039, DCTL_ERR_INVALID_IMAGE},
        {{}, 3040, DCTL_ERR_BOOT_READY},
        {{.after = 7, .status = 0}, 3040, DCTL_ERR_CHECKSUM},  // a piece is acknowledged but not stored
        {{.after = 7}, 3040, kRefused},
    };
    for (const auto& row : rows) {
        dsp().clear_faults();
        ASSERT_EQ(DCTL_AssignBootMAC(0), 0);
        dsp().add_fault(row.fault);
        EXPECT_EQ(DCTL_BootDevice(0, Bytes{image()}.first(row.image_size)), row.status);
        EXPECT_EQ(DCTL_BootDevice(0, image()), DCTL_ERR_MASS_ASSIGN_STATE);
    }
}

TEST_F(DspStack, AConferenceTakesItsParticipantsWithIt) {
    create(1);
    ASSERT_EQ(DCTL_CreateConference(0, 70, {true, false}), 0);
    EXPECT_EQ(sent(), (Lines{"9310 0001", "9316 0001 0000 003C FE48 FEC0 03E8 0002 0000 0002 0064 0002 00C8"}));
    EXPECT_EQ(DCTL_CreateConference(0, 70, {}), DCTL_ERR_INVALID_CONF_ID);
    EXPECT_EQ(DCTL_CreateIpSideParticipant(71, 2), DCTL_ERR_INVALID_CONF_ID);

    ASSERT_EQ(DCTL_CreateTdmSideParticipant(70, 2, 9, 0), 0);
    EXPECT_EQ(DCTL_EnableParticipant(2), 0) << "it needs no IP header";
    EXPECT_EQ(sent(), (Lines{"9312 0000 0001 0009", "80D1 0202 00B0 00B0 0050 FFB0 0050 FFB0", "8001 143A 7C00 0004",
                             "8000 000A", "8001 143A 7C00 0004"}));
    for (const uint32_t participant : {3, 4}) ASSERT_EQ(DCTL_CreateIpSideParticipant(70, participant), 0);
    dsp().clear_log();

    EXPECT_EQ(DCTL_MuteParticipant(1, true), DCTL_ERR_INVALID_CONNID);
    EXPECT_EQ(DCTL_PutParticipantOnHold(2, HoldState::kHearsSource, 1), DCTL_ERR_INVALID_CONNID);
    EXPECT_EQ(DCTL_PutParticipantOnHold(2, HoldState::kHearsSource, 2), DCTL_ERR_INVALID_PARAM);
    EXPECT_EQ(DCTL_SwitchToT38(3, std::nullopt), DCTL_ERR_T38_SWITCH_NOT_ALLOWED);
    EXPECT_EQ(DCTL_MuteParticipant(2, true), 0);
    EXPECT_EQ(DCTL_PutParticipantOnHold(2, HoldState::kHearsSource, 3), 0);
    const auto settings = test::hex("0C00 0006 1693 0000 FFFF 0500");
    EXPECT_EQ(DCTL_PassThru(70, CommandLevel::kConference, make_message(kApplicationMessage, 0, settings)), 0);
    EXPECT_EQ(DCTL_DestroyParticipant(3), 0);
    EXPECT_EQ(sent(), (Lines{"9314 0029 0001 0001", "9315 0029 0001 0002 002A", "9316 0001 0005", "8000 0000",
                             "9313 002A 0001"}));

    EXPECT_EQ(DCTL_DestroyConference(70), 0);
    EXPECT_EQ(sent(), (Lines{"8000 0000", "9313 0029 0001", "8000 0000", "9313 002B 0001", "9311 0001"}));
    EXPECT_EQ(DCTL_StopTone(4, 0), DCTL_ERR_INVALID_CONNID);
    EXPECT_EQ(DCTL_DestroyConference(70), DCTL_ERR_INVALID_CONNID);
}

TEST_F(DspStack, ACallerIdEndsWhenTheDspHasSentIt) {
    const auto shapes = [] {
        std::vector<std::pair<int, size_t>> functions_and_lengths;
        for (const auto& message : dsp().log()) {
            functions_and_lengths.emplace_back(message.commands[0].function,
                                               8 + 2 * message.commands[0].parameters.size());
        }
        dsp().clear_log();
        return functions_and_lengths;
    };
    using Shapes = decltype(shapes());

    create(1);
    ASSERT_EQ(DCTL_StartCallerId(1, "555", CallerIdMode::kOnHook, 0, async(1)), kPending);
    settle();
    settle();
    EXPECT_TRUE(completions(1).empty());
    EXPECT_EQ(run_dsp_until_ended(1), 0);
    EXPECT_EQ(take_events().at(0).code, DCTL_CALLER_ID_CMPLT_EVENT);
    EXPECT_EQ(shapes(), (Shapes{{0x803A, 50}, {0x8039, 14}}));

    dsp().add_fault({.function = 0x803B, .status = 0});  // taken, and never sent
    ASSERT_EQ(DCTL_StartCallerId(1, "5551", CallerIdMode::kOffHook, 1, async(2)), kPending);
    settle();
    settle();
    time_out(0x803B);
    EXPECT_EQ(result(2), DCTL_ERR_TIMEOUT);
    EXPECT_EQ(DCTL_EnableCIDDetection(1, 0, true), 0);
    EXPECT_EQ(shapes(), (Shapes{{0x803A, 86}, {0x803B, 14}, {0x80B1, 10}, {0x80AE, 42}, {0x80B1, 10}}));
    EXPECT_EQ(DCTL_StartCallerId(1, std::string(245, '5'), CallerIdMode::kOnHook, 0), DCTL_ERR_INVALID_PARAM);
}

TEST_F(DspStack, ARecordingEndsWhenItIsFullOverOrStopped) {
    create(1);
    EXPECT_EQ(DCTL_StopRecording(1), DCTL_ERR_NO_RECORDING);
    Buffer buffer(1001);
    size_t recorded = 0;
    ASSERT_EQ(DCTL_StartRecording(1, {}, {.buffer = buffer, .bytes_recorded = &recorded}, async(1)), kPending);
    settle();
    dsp().receive_samples(1, ramp(2000));
    EXPECT_EQ(run_dsp_until_ended(1), 0);
    EXPECT_EQ(recorded, 1001U);
    EXPECT_EQ(buffer, ramp(1001));
    EXPECT_EQ(sent(), (Lines{"9400 0001 0004", "9404 0001", "9400 0000 0000"}));

    size_t handed = 0;
    const Recording limited{.handler = [&](Bytes frame) { handed += frame.size(); }, .time_limit_seconds = 1};
    ASSERT_EQ(DCTL_StartRecording(1, {}, limited, async(2)), kPending);
    EXPECT_EQ(run_dsp_until_ended(2), 0);
    EXPECT_NEAR(handed, 8000, 320);

    for (const uint32_t request : {3, 4})
        ASSERT_EQ(DCTL_StartRecording(1, {}, {.buffer = buffer}, async(request)), kPending);
    EXPECT_EQ(DCTL_StopRecording(1), 0);
    EXPECT_EQ(result(3), 0);
    EXPECT_TRUE(completions(4).empty());
    EXPECT_EQ(DCTL_DestroyConnection(1), 0);
    EXPECT_EQ(result(4), 0);
    EXPECT_TRUE(take_events().empty());
}

TEST_F(DspStack, SpeechIsPlayedAndConverted) {
    static auto& heard = *new core::Guarded<Buffer>;
    dsp().connect_slots([](uint16_t, Bytes samples) {
        heard.update([&](Buffer& all) { all.insert(all.end(), samples.begin(), samples.end()); });
    });
    create(1);
    const Buffer speech = ramp(999);
    ASSERT_EQ(DCTL_StartPlaying(1, {}, {}, speech, async(1)), kPending);
    EXPECT_EQ(run_dsp_until_ended(1), 0);
    sim::clock::advance(100ms);
    dsp().pass();
    EXPECT_TRUE(test::contains(test::to_hex(heard.load()), test::to_hex(speech)));

    const FrameSource endless = [](MutableBytes frame) { return frame.size(); };
    ASSERT_EQ(DCTL_StartPlaying(1, {}, endless, {}, async(2)), kPending);
    settle();
    EXPECT_EQ(DCTL_StopPlaying(1), 0);
    EXPECT_EQ(result(2), 0);
    EXPECT_EQ(DCTL_StopPlaying(1), DCTL_ERR_NO_PLAYING);
    EXPECT_EQ(DCTL_StartPlaying(1, {.coding = 3}, {}, speech), DCTL_ERR_INVALID_PARAM);

    // Silence, and the loudest codes of both signs (G.711, tables 1 and 2).
    Buffer converted;
    const FrameHandler output = [&](Bytes all) { converted.assign(all.begin(), all.end()); };
    ASSERT_EQ(
        DCTL_ConvertHostSpeechData(1, Buffer(199, 0xFF) + Buffer{0x80, 0x00}, kMuLaw, kALaw, output, true, async(3)),
        kPending);
    EXPECT_EQ(run_dsp_until_ended(3), 0);
    EXPECT_EQ(converted, (Buffer(199, 0xD5) + Buffer{0xAA, 0x2A}));
}

}  // namespace
}  // namespace gw::dspctl
