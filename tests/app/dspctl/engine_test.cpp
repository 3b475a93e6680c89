// The library's life cycle, the request engine and the events, against a DSP that misbehaves.
#include <future>
#include <regex>
#include <thread>

#include "app/core/ut/log.h"
#include "app/core/ut/timers.h"
#include "app/dspctl/transport/gtl.h"
#include "sim/host/process.h"
#include "tests/app/dspctl/fixture.h"

namespace gw::dspctl {
namespace {

using namespace std::chrono_literals;
using sim::dsp::Class;
using sim::dsp::Message;
using sim::dsp::Type;

constexpr int kPending = DCTL_ERR_REQUEST_PENDING;
constexpr uint16_t kToneOff = 0x8014;
constexpr uint8_t kApiAndEngine = 3;  // the log preset that opens the traces of both

int read_phy(uint8_t index) {
    const auto command = MspCommand{MSP_CLASS_SUPVSR, MSP_TYPE_CONFIG_REQ, kPhyRead, {0, 1, 1, 0}}.index(index);
    return GTL_Write(0, make_message(kApplicationMessage, kSupervisorChannel, command.bytes()));
}

TEST(DspLibrary, IsUsableOnlyBetweenInitAndClose) {
    sim::clock::set_speed(100);
    EXPECT_EQ(DCTL_StopTone(0, 0), DCTL_ERR_NOT_INITIALIZED);
    EXPECT_EQ(read_phy(0), GTL_ERR_NOT_INITIALIZED);
    ASSERT_EQ(DCTL_Init(), 0);
    EXPECT_EQ(DCTL_Init(), DCTL_ERR_ALREADY_INITIALIZED);

    EXPECT_EQ(DCTL_OpenDevice(0), GTL_ERR_WRITE) << "there is no eth1";
    EXPECT_EQ(read_phy(0), GTL_ERR_NOT_OPEN);
    sim::must_run("ip link add eth1 type veth peer name eth0");
    EXPECT_EQ(DCTL_OpenDevice(0), 0);
    EXPECT_EQ(DCTL_OpenDevice(0), DCTL_ERR_DEVICE_ALREADY_OPEN);
    EXPECT_EQ(DCTL_OpenDevice(10), GTL_ERR_NO_DEVICE);
    EXPECT_EQ(DCTL_OpenDevice(1), 0);
    EXPECT_EQ(DCTL_CreateConnection(1, 0, ConnectionType::kVoip, 0, 0), DCTL_ERR_DEVICE_NOT_UP);
    EXPECT_EQ(DCTL_SetTDMParams(1, {}), DCTL_ERR_DEVICE_STATE);
    EXPECT_EQ(DCTL_CloseDevice(1, 1), DCTL_ERR_UNSUPPORTED);

    EXPECT_EQ(DCTL_Close(), 0);
    EXPECT_EQ(DCTL_OpenDevice(0), DCTL_ERR_NOT_INITIALIZED);
    ASSERT_EQ(DCTL_Init(), 0);
    EXPECT_EQ(DCTL_OpenDevice(0), 0);
    EXPECT_EQ(DCTL_Close(), 0);
}

TEST(DspLibrary, OpeningADeviceHasAnExitLineOfItsOwn) {
    sim::must_run("ip link add eth1 type veth peer name eth0");
    ASSERT_EQ(DCTL_Init(), 0);
    core::UT_SetDebugLevel(kApiAndEngine, 6);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DCTL_OpenDevice(10), GTL_ERR_NO_DEVICE);
    EXPECT_EQ(DCTL_OpenDevice(0), 0);
    const std::string trace = testing::internal::GetCapturedStdout();
    core::UT_SetDebugLevel(0, 6);

    EXPECT_TRUE(test::contains(trace, "DCTL_OpenDevice: DevId = 0, ItfType = 0\nExiting DCTL_OpenDevice: Status 0\n"))
        << trace;
    EXPECT_EQ(trace.find("Exiting DCTL_OpenDevice"), trace.rfind("Exiting DCTL_OpenDevice")) << "none for a failure";
}

TEST_F(DspStack, ClosingADeviceEndsItsRequests) {
    create(1);
    ASSERT_EQ(DCTL_StopTone(1, 0, async(3)), kPending);
    EXPECT_EQ(result(3), 0);
    EXPECT_NE(completions(3).at(0).thread, std::this_thread::get_id()) << "an answer ends it on the receive thread";

    dsp().add_fault({.kind = Fault::kSilence, .times = 2});
    ASSERT_EQ(DCTL_DestroyConnection(1, async(1)), kPending);
    ASSERT_EQ(DCTL_CreateConnection(0, 2, ConnectionType::kVoip, 2, 0, async(2)), kPending);
    ASSERT_EQ(DCTL_CloseDevice(0), 0);

    EXPECT_EQ(completions(1).at(0).status, DCTL_ERR_CONN_DESTROYING);
    EXPECT_EQ(completions(2).at(0).status, DCTL_ERR_CONN_DESTROYING);
    EXPECT_EQ(completions(2).at(0).thread, std::this_thread::get_id()) << "the close ends them on its own thread";
    EXPECT_EQ(DCTL_StopTone(1, 0), DCTL_ERR_INVALID_CONNID);
}

TEST_F(DspStack, SilenceEndsARequestAndTheLateAnswerDoesNotEndTheNext) {
    create(1);
    dsp().add_fault({.kind = Fault::kDelay, .function = kToneOff, .delay = 40s});
    dsp().add_fault({.kind = Fault::kDelay, .function = kToneOff, .delay = 20s});
    auto waiting = std::async([] { return DCTL_StopTone(1, 0); });
    ASSERT_TRUE(eventually([] { return dsp().log().size() == 1; }));
    ASSERT_EQ(DCTL_StopTone(1, 1, async(2)), kPending);

    sim::clock::advance(29s);
    core::run_due_timers();
    EXPECT_EQ(dsp().log().size(), 1U) << "the second waits for its turn";
    sim::clock::advance(2s);
    core::run_due_timers();
    EXPECT_EQ(waiting.get(), DCTL_ERR_TIMEOUT);
    ASSERT_TRUE(eventually([] { return dsp().log().size() == 2; }));

    sim::clock::advance(10s);
    dsp().pass();
    settle();
    EXPECT_EQ(hook_calls(kToneOff), 1U);
    EXPECT_TRUE(completions(2).empty());

    sim::clock::advance(11s);
    dsp().pass();
    EXPECT_EQ(result(2), 0);
    EXPECT_EQ(DCTL_StopTone(1, 2), 0);
}

TEST_F(DspStack, TheIndexWrapsToOneAndRepeatedAnswersAreDropped) {
    create(1);
    for (int expected = 2; expected < 260; ++expected) {
        dsp().add_fault({.kind = Fault::kRepeat});
        ASSERT_EQ(expected % 2 == 0 ? DCTL_StopTone(1, 0) : DCTL_EchoCancellorReset(1), 0);
        ASSERT_EQ(dsp().log().back().commands[0].index, expected > 255 ? expected - 255 : expected);
        dsp().clear_log();
    }
}

TEST_F(DspStack, AnAnswerIsCheckedAgainstItsCommand) {
    const struct {
        const char* what;
        void (*rewrite)(Message&);
        int status;
    } rows[] = {
        {"Index 0", [](Message& answer) { answer.commands[0].index = 0; }, 0},
        {"one answer for two commands", [](Message& answer) { answer.commands.pop_back(); }, 0},
        {"a refusal", [](Message& answer) { answer.commands[1].parameters = {0x12}; }, kRefused},
        {"no status", [](Message& answer) { answer.commands[0].parameters = {}; }, -68013},
        {"another function", [](Message& answer) { ++answer.commands[1].function; }, -68013},
        {"another type", [](Message& answer) { answer.commands[0].type = Type::kQueryAnswer; }, -68013},
        {"another class", [](Message& answer) { answer.commands[0].command_class = Class::kDevice; }, -68013},
    };
    create(1);
    for (const auto& row : rows) {
        dsp().rewrite_answers(row.rewrite);
        EXPECT_EQ(pass(1, "0A00 0002 1480 0000 0000 0000  0A00 0002 8580 0000 7000 0000"), row.status) << row.what;
    }

    dsp().rewrite_answers([](Message& answer) { answer.commands[0].parameters = {0}; });
    EXPECT_EQ(DCTL_CreateConnection(0, 2, ConnectionType::kVoip, 2, 0), DCTL_ERR_UNEXPECTED_RESPONSE)
        << "no channel id";
    dsp().rewrite_answers([](Message& answer) { answer.commands[0].parameters = {0, 400}; });
    EXPECT_EQ(DCTL_CreateConnection(0, 2, ConnectionType::kVoip, 2, 0), -1) << "an id out of range";

    dsp().rewrite_answers([](Message& answer) { answer.commands.resize(12, answer.commands[0]); });
    ASSERT_EQ(pass(1, "0A00 74C2 010E 0000 0100 0000", async(1)), kPending);
    settle();
    time_out(0x0E01);
    EXPECT_EQ(result(1), DCTL_ERR_TIMEOUT) << "twelve records are dropped, and a diagnostic command times out too";
}

TEST_F(DspStack, WhatIsNotItsAnswerLeavesAWaitingRequestAlone) {
    const uint16_t channel = create(1);
    dsp().add_fault({.kind = Fault::kDelay, .function = 0x0100, .delay = 1s});
    dsp().add_fault({.kind = Fault::kDelay, .function = kToneOff, .delay = 1s});
    ASSERT_EQ(DCTL_SetEthMac(0, CommandLevel::kDevice, kBoardMac, kRelayMac, async(1)), kPending);
    const uint8_t current = dsp().log().back().commands[0].index;
    ASSERT_EQ(DCTL_StopTone(1, 0, async(2)), kPending);

    ASSERT_EQ(read_phy(0), 0);
    ASSERT_EQ(read_phy(current), 0);
    indicate(channel, 0x803D, {0});
    EXPECT_EQ(hook_calls(kPhyRead), 2U);

    sim::clock::advance(1s);
    dsp().pass();
    EXPECT_EQ(result(1), 0);
    EXPECT_EQ(result(2), 0);
    EXPECT_EQ(completions(1)[0].level, CommandLevel::kDevice);
}

TEST_F(DspStack, ARequestThatEndsAtItsLaunchIsReportedOnce) {
    create(1);
    EXPECT_EQ(DCTL_ConfigureT38Options(1, {}, async(1)), 0);
    EXPECT_EQ(DCTL_EnableConnection(1, async(1)), DCTL_ERR_IP_HEADER_NOT_SET);
    EXPECT_EQ(pass(1, "0A00 0502 0394 FFFF 0100 0000", async(1)), 0) << "an indication";
    settle();
    EXPECT_TRUE(completions(1).empty());

    // Behind another request, the call cannot tell.
    dsp().add_fault({.kind = Fault::kSilence});
    ASSERT_EQ(DCTL_StopTone(1, 0, async(2)), kPending);
    ASSERT_EQ(DCTL_EnableConnection(1, async(3)), kPending);
    time_out(kToneOff);
    EXPECT_EQ(result(3), DCTL_ERR_IP_HEADER_NOT_SET);
}

TEST_F(DspStack, EightPortsAndAPhyReaderRunSideBySide) {
    std::atomic<bool> done{false};
    std::thread reader{[&] {
        for (unsigned count = 1; !done; ++count) {
            EXPECT_EQ(read_phy(static_cast<uint8_t>(count % 4 == 0 ? 0 : count)), 0);
            EXPECT_TRUE(eventually([&] { return hook_calls(kPhyRead) == count; }));
        }
    }};

    const auto loop_two_ports = [](uint32_t first) {
        for (int round = 0; round < 100; ++round) {
            for (const uint32_t port : {first, first + 1}) {
                ASSERT_EQ(DCTL_CreateConnection(0, port, ConnectionType::kVoip, port, 1), 0);
            }
            ASSERT_EQ(DCTL_Loopback(first, first + 1, LoopbackType::kJoin), 0);
            ASSERT_EQ(DCTL_SwitchToT38(first, std::nullopt), 0);
            ASSERT_EQ(DCTL_DestroyConnection(first), 0);
            ASSERT_EQ(DCTL_DestroyConnection(first + 1), 0);
        }
    };
    std::vector<std::thread> pairs;
    for (uint32_t first = 0; first < 8; first += 2) pairs.emplace_back(loop_two_ports, first);
    for (std::thread& pair : pairs) pair.join();
    done = true;
    reader.join();
    EXPECT_TRUE(dsp().channels().empty());
}

TEST_F(DspStack, TracesHideTheSrtpKey) {
    create(1);
    core::UT_SetDebugLevel(6, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(pass(1, "0A00 0002 1480 0000 CDAB 0000  0C00 0002 0182 0000 5EC7 5EC7"), 0);
    EXPECT_EQ(read_phy(0), 0);
    settle();
    core::UT_SetDebugLevel(0, 6);
    const std::string trace = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(test::contains(trace, "0x8014 0x0000 0xabcd 0x0000 0x000c 0x0200 0x8201 0x0000 0xffff 0xffff"));
    EXPECT_FALSE(test::contains(trace, "0xc75e "));
    EXPECT_FALSE(test::contains(trace, "5e c7"));
    EXPECT_FALSE(test::contains(trace, "0x9331 "));
}

TEST_F(DspStack, TheTraceFollowsASynchronousCallThroughItsWait) {
    const uint16_t channel = create(1);
    core::UT_SetDebugLevel(kApiAndEngine, 6);
    testing::internal::CaptureStdout();
    EXPECT_EQ(DCTL_StopTone(1, 0), 0);
    const std::string trace = testing::internal::GetCapturedStdout();
    core::UT_SetDebugLevel(0, 6);

    std::smatch entered;
    ASSERT_TRUE(std::regex_search(trace, entered,
                                  std::regex{"Entered VCORE_ProcessRequest \\(pfnReqHdlr = 0x[0-9a-f]+,Conn = 0x1, "
                                             "Chnl = 0x([0-9A-F]+) ReqID 0\\)\n"}))
        << trace;
    EXPECT_EQ(std::stoi(entered[1], nullptr, 16), channel);

    std::smatch semaphore;
    ASSERT_TRUE(std::regex_search(trace, semaphore, std::regex{"VCORE_ProcessRequest: CompSem = (0x[0-9A-F]+)\n"}));
    const std::string waits = "VCORE_ProcessRequest: Before wait CompSem = " + semaphore[1].str() + " ReqID 0\n";
    const std::string wakes = "VCORE_ProcessRequest: Before wakeup CompSem = " + semaphore[1].str() + " ReqID 0\n";
    ASSERT_TRUE(test::contains(trace, waits) && test::contains(trace, wakes)) << trace;
    EXPECT_LT(trace.find(waits), trace.find(wakes));
}

// ---- Events

TEST_F(DspStack, IndicationsBecomeEvents) {
    const uint16_t channel = create(3);
    const auto event_of = [&](uint16_t function, sim::dsp::Words parameters) {
        indicate(channel, function, std::move(parameters));
        return take_events().at(0);
    };

    const struct {
        uint16_t function;
        sim::dsp::Words parameters;
        DctlEventCode code;
        uint32_t value;
    } rows[] = {
        {0x8010, {7, 9}, DCTL_TONE_GEN_CMPLT_EVENT, 7}, {0x800F, {}, DCTL_IND_800F_EVENT, 0},
        {0x800E, {1, 2}, DCTL_IND_800E_EVENT, 0x20001}, {0x8027, {3}, DCTL_IND_8027_EVENT, 3},
        {0x8017, {0x44}, DCTL_IND_8017_A_EVENT, 0x44},  {0x8017, {0x47}, DCTL_IND_8017_B_EVENT, 0x47},
    };
    for (const auto& row : rows) {
        const Heard heard = event_of(row.function, row.parameters);
        EXPECT_EQ(heard.code, row.code);
        EXPECT_EQ(std::get<ConnectionEvent>(heard.data).connection, 3U);
        EXPECT_EQ(std::get<ConnectionEvent>(heard.data).value, row.value);
    }

    const auto tone = std::get<ToneDetectEvent>(event_of(0x800D, {5, 0x5678, 0x1234, 9}).data);
    EXPECT_EQ(std::tuple(tone.connection, tone.usDetectedTone, tone.power_level, tone.time_stamp),
              std::tuple(3U, 5, 9, 0x12345678U));
    const auto wide = std::get<Indication8020Event>(event_of(0x8020, {1, 2, 3, 4, 5, 6}).data);
    EXPECT_EQ(std::tuple(wide.p0_p1, wide.p2, wide.p3, wide.p4_p5), std::tuple(0x10002U, 3, 4, 0x50006U));
    const auto other = std::get<UndefinedEvent>(event_of(0x8017, {0x50, 1}).data);
    EXPECT_EQ(std::tuple(other.id, other.function, other.words), std::tuple(3U, 0x8017, sim::dsp::Words{0, 0x50, 1}));

    const sim::dsp::Command longest{0, Class::kChannel, Type::kIndication, 0x8011, sim::dsp::Words(123)};
    dsp().send({channel, {longest, longest}});
    settle();
    EXPECT_EQ(std::get<UndefinedEvent>(take_events().at(0).data).words.size(), 128U);

    indicate(channel + 1, 0x800D, {5});
    EXPECT_TRUE(take_events().empty());
}

TEST_F(DspStack, TheDevicesEventsReachTheHooksAndTheNearestCallback) {
    dsp().plug_lan(false);
    settle();
    EXPECT_EQ(link_state(), 0);
    indicate(0xFFFF, 0x9333, {4});
    EXPECT_EQ(link_state(), 1);

    ASSERT_EQ(DCTL_RegisterEventCallback(0, EventLevel::kGlobal, on_event), 0);
    dsp().raise_alert(0x55);
    settle();
    EXPECT_EQ(hook_calls(0x0409), 1U);
    EXPECT_TRUE(std::get<UndefinedEvent>(take_events().at(0).data).device_level);

    ASSERT_EQ(DCTL_RegisterEventCallback(0, EventLevel::kDevice, [](DctlEventCode, const DctlEventData&) {}), 0);
    indicate(0xFFFF, 0x9305, {1, 2});
    EXPECT_TRUE(take_events().empty());
    EXPECT_EQ(DCTL_RegisterEventCallback(9, EventLevel::kConnection, on_event), DCTL_ERR_INVALID_CONNID);
}

TEST_F(DspStack, AFaxToneStartsTheSwitchThatTheMaskAllows) {
    const struct {
        uint16_t mask;
        uint16_t function;
        uint16_t detected;
        uint32_t reason;  // 0: the plain event
    } rows[] = {
        {1, 0x800D, 0x20, 1},   {0, 0x800D, 0x20, 0},    {21, 0x800D, 0x10, 4},
        {16, 0x800D, 0x22, 16}, {5, 0x800D, 0x22, 0},    {2, 0x805C, 0x2403, 2},
        {8, 0x805C, 0x2003, 8}, {10, 0x805C, 0x2003, 0}, {32, 0x805C, 5, 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message{} << row.mask << " " << row.detected);
        const uint16_t channel = create(1);
        ASSERT_EQ(
            DCTL_ConfigureT38Options(1, {.keep_existing = true, .automatic_switch = true, .switch_reasons = row.mask}),
            0);
        indicate(channel, row.function, {row.detected});
        ASSERT_EQ(DCTL_StopTone(1, 0), 0);  // queued behind the switch

        const auto events = take_events();
        ASSERT_EQ(events.size(), 1U);
        const auto* switched = std::get_if<T38SwitchEvent>(&events[0].data);
        EXPECT_EQ(switched != nullptr && switched->status == 0 ? switched->reason : 0, row.reason);
        EXPECT_EQ(dsp().channels().at(0).type == sim::dsp::ChannelType::kFax, row.reason != 0);
        ASSERT_EQ(DCTL_DestroyConnection(1), 0);
    }
}

}  // namespace
}  // namespace gw::dspctl
