#include "tests/app/dspctl/fixture.h"

#include <arpa/inet.h>

#include <map>
#include <thread>

#include "app/core/guarded.h"
#include "app/core/ut/timers.h"
#include "app/dspctl/hooks.h"
#include "sim/host/process.h"

namespace gw::dspctl {
namespace {

using namespace std::chrono_literals;

// An answer that only the hook knows, and that marks a place in the DSP's messages.
constexpr uint16_t kMarker = 0x7777;

// Never destroyed, as the stack's threads outlive the test.
template <typename Value>
core::Guarded<Value>& shared() {
    static auto& value = *new core::Guarded<Value>;
    return value;
}

using HookCalls = std::map<uint16_t, unsigned>;
std::atomic<uint8_t> last_link_state{0xFF};

}  // namespace

bool vp_gtlReadCB(uint32_t, const GtlMsg& message) {
    const auto command = first_command(message);
    if (!command) return false;
    shared<HookCalls>().update([&](HookCalls& calls) { ++calls[command->function]; });
    return command->function == kPhyRead || command->function == kMarker;
}

void Check_Link_Staus(uint8_t link) { last_link_state = link; }

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (; std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(200us)) {
        if (condition()) return true;
    }
    return false;
}

void DspStack::SetUp() {
    sim::must_run("ip link add eth1 type veth peer name eth0");
    sim::clock::freeze();
    ASSERT_EQ(DCTL_Init(), 0);
    ASSERT_EQ(DCTL_OpenDevice(0), 0);
}

Lines DspStack::sent() {
    Lines lines = dsp().log_lines();
    dsp().clear_log();
    return lines;
}

void DspStack::indicate(uint16_t channel, uint16_t function, sim::dsp::Words parameters) {
    dsp().send(
        {channel, {{0, sim::dsp::Class::kChannel, sim::dsp::Type::kIndication, function, std::move(parameters)}}});
    settle();
}

void DspStack::settle() {
    const unsigned before = hook_calls(kMarker);
    dsp().send({0xFFFF, {{0, sim::dsp::Class::kDevice, sim::dsp::Type::kRequestAnswer, kMarker, {0}}}});
    ASSERT_TRUE(eventually([&] { return hook_calls(kMarker) > before; }));
}

void DspStack::time_out(uint16_t function) {
    ASSERT_TRUE(eventually([&] {
        const auto log = dsp().log();
        return !log.empty() && log.back().commands[0].function == function;
    }));
    sim::clock::advance(31s);
    core::run_due_timers();
}

int DspStack::run_dsp_until_ended(uint32_t request) {
    EXPECT_TRUE(eventually([&] {
        sim::clock::advance(5ms);
        dsp().pass();
        settle();
        settle();  // the answer to what the stack has sent meanwhile
        return !completions(request).empty();
    }));
    return result(request);
}

void DspStack::address_device() {
    ASSERT_EQ(DCTL_SetEthMac(0, CommandLevel::kDevice, kBoardMac, kRelayMac), 0);
    ASSERT_EQ(DCTL_SetDeviceIPAddr(0, {.addresses = {inet_addr("10.10.10.253")}, .ip_service = {1, 2}}), 0);
}

uint16_t DspStack::create(uint32_t connection) {
    EXPECT_EQ(DCTL_CreateConnection(0, connection, ConnectionType::kVoip, connection, 1, {}, on_event), 0);
    const uint16_t channel = dsp().log().back().channel;
    dsp().clear_log();
    return channel;
}

uint16_t DspStack::create_running(uint32_t connection) {
    address_device();
    const uint16_t channel = create(connection);
    const ConnIpParams stream{inet_addr("16.0.0.1"), htons(50000), inet_addr("10.10.10.253"), htons(8002)};
    EXPECT_EQ(DCTL_SetConnIpParams(connection, stream), 0);
    EXPECT_EQ(DCTL_EnableConnection(connection), 0);
    dsp().clear_log();
    return channel;
}

int DspStack::pass(uint32_t connection, std::string_view hex, DctlRequest request) {
    return DCTL_PassThru(connection, CommandLevel::kConnection, make_message(kApplicationMessage, 0, test::hex(hex)),
                         request);
}

DctlRequest DspStack::async(uint32_t request) {
    return {request, [](uint32_t id, CommandLevel level, int status, Bytes response, uint32_t ReqId) {
                shared<std::map<uint32_t, std::vector<Completion>>>().update([&](auto& all) {
                    all[ReqId].push_back({id, level, status, test::to_hex(response), std::this_thread::get_id()});
                });
            }};
}

std::vector<DspStack::Completion> DspStack::completions(uint32_t request) {
    return shared<std::map<uint32_t, std::vector<Completion>>>().update([&](auto& all) { return all[request]; });
}

int DspStack::result(uint32_t request) {
    if (!eventually([&] { return !completions(request).empty(); })) return DCTL_ERR_REQUEST_PENDING;
    settle();
    EXPECT_EQ(completions(request).size(), 1U);
    return completions(request)[0].status;
}

void DspStack::on_event(DctlEventCode code, const DctlEventData& data) {
    shared<std::vector<Heard>>().update([&](auto& events) { events.push_back({code, data}); });
}

std::vector<DspStack::Heard> DspStack::take_events() {
    return shared<std::vector<Heard>>().update([](auto& events) { return std::exchange(events, {}); });
}

unsigned DspStack::hook_calls(uint16_t function) {
    return shared<HookCalls>().update([&](HookCalls& calls) { return calls[function]; });
}

uint8_t DspStack::link_state() { return last_link_state; }

}  // namespace gw::dspctl
