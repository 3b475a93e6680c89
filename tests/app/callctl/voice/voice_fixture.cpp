/*
 * Runs the voice code against a simulated DSP and kernel and turns the results into lines of text
 * that tests can compare. SetUp() opens the event queue before it starts the stack, and TearDown()
 * checks that no request is still held before it closes the DSP. Call timers and DSP callbacks run
 * here only through ticks(), so a test decides how far things go. What the voice code asks of
 * netfwd arrives in control_device(), which records security commands in `security` and passes the
 * rest to the simulated kernel. Reading events or DSP commands also removes them.
 */
#include "tests/app/callctl/voice/voice_fixture.h"

#include <sstream>
#include <thread>

#include "app/callctl/board/settings.h"
#include "app/callctl/board/tone_tables.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/periodic.h"
#include "app/callctl/voice/requests.h"
#include "app/core/text.h"
#include "app/dspctl/hooks.h"
#include "common/abi/netfwd_crypto.h"
#include "platform/devices.h"
#include "sim/kernel/syscalls.h"
#include "tests/support/voice_stack.h"

namespace gw::test {

// SetUp() clears only the records. Results that a test has queued stay until commands have used
// them up.
SecurityCommands security;
bool isdn_call_is_up = true;

namespace {

syslink::PtMsgQHandle event_queue;

// Makes one line of each node, "source > destination", from the words after src and dst. A dst is
// added to the latest line, so the text must name the src first.
Lines relay_nodes() {
    std::istringstream text{sim::kernel::read_proc("relay_ports").value()};
    Lines found;
    for (std::string word, address; text >> word;) {
        if (word == "src" && text >> address) found.push_back(address);
        if (word == "dst" && text >> address) found.back() += " > " + address;
    }
    return found;
}

int security_command(unsigned command, MutableBytes record) {
    // The nodes are counted while the command is being handled, which lets a test tell whether a
    // stream was open at that moment.
    security.records.push_back({command, {record.begin(), record.end()}, relay_nodes().size()});
    // A queued result is returned as it is, and no unwrapped key is written then, not even for a
    // 0. With an empty queue the command succeeds.
    if (auto& results = security.results[command]; !results.empty()) {
        const int result = results.front();
        results.pop_front();
        return result;
    }
    // The data to unwrap starts at byte 8 and the result 2048 bytes later. Another 2048 bytes on,
    // at 4104, comes the wrapping key.
    constexpr size_t kResultOffset = 2056;
    if (command == abi::IOCTL_CRYPTO_DATA) copy_bytes(record.subspan(kResultOffset), security.unwrapped);
    return 0;
}

}  // namespace

void VoiceTest::SetUp() {
    syslink::ptMsgQInitialize();
    // The receiving end does not block, so events() can read until the queue is empty and then
    // return.
    event_queue = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_RCV_NB);
    callctl::g_atAppMainMsgQIDs.events = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_SND);
    callctl::g_szKORPIpAddr.store("10.10.10.2");
    for (callctl::Port port = 0; port < core::kMaxChannels; ++port) callctl::g_dwCallID[port] = 0x44332200U + port;

    callctl::g_DualFilterEnabled = true;
    callctl::reset_tone_levels();
    ASSERT_TRUE(start_voice_stack());
    // Events from the start of the stack are dropped, so a test sees only its own.
    events();
    security.records.clear();
}

void VoiceTest::TearDown() {
    EXPECT_TRUE(callctl::CondDelay(30)) << "a request has kept its node";

    // The receive thread notices the close when it next hears something, or else only after 3 s.
    const std::jthread chatter{[](const std::stop_token& stop) {
        // The alerts go on until the thread's destructor asks it to stop and joins it, which
        // happens after DCTL_Close() has returned.
        for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::milliseconds{5})) dsp().raise_alert(0);
    }};
    EXPECT_EQ(dspctl::DCTL_Close(), 0);
}

void VoiceTest::connect(callctl::Port port, const std::string& stream, const std::string& ies) {
    // The caller's elements come first because the first of two equal ones counts. An ies of "17
    // 02 1234" thus replaces the default port 9C40, which is 40000.
    const Buffer body = hex(ies + " 1A 02 " + stream + " 02 04 0A0A0A02  17 02 9C40  1B 01 08  2C 01 14");
    callctl::Dev_Connect_Voice(port, callctl::IeList{body});
}

void VoiceTest::connect_both(callctl::Port port, const std::string& ies) {
    connect(port, kRx, ies);
    connect(port, kTx, ies);
}

void VoiceTest::disconnect(callctl::Port port, const std::string& stream) {
    callctl::Dev_Disconnect_Voice(port, callctl::IeList{hex("1A 02 " + stream)});
}

void VoiceTest::ticks(int count) {
    // Timers run before callbacks, so a DSP event that is already waiting is handled after the
    // timers of the same tick.
    for (int tick = 0; tick < count; ++tick) {
        callctl::run_call_timers();
        callctl::ProcessCallBackDctl();
    }
}

// The condition is tested before the first tick and then after each one. If it reads something
// that empties itself, it has to gather the pieces. After 60 s the wait gives up and returns
// false.
bool VoiceTest::tick_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{60};
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
        ticks(1);
    }
    return true;
}

Lines VoiceTest::dsp_commands(const std::string& function) {
    Lines lines = dsp().log_lines();
    // The whole log is cleared, so commands that do not match `function` are lost to later calls
    // as well.
    dsp().clear_log();
    std::erase_if(lines, [&](const std::string& line) { return !line.starts_with(function); });
    return lines;
}

Lines VoiceTest::nodes() { return relay_nodes(); }

std::string VoiceTest::relay_ports() { return sim::kernel::read_proc("relay_ports").value(); }

Lines VoiceTest::events() {
    Lines found;
    syslink::PtMsgQBuffer buffer;
    for (int length = 0; (length = syslink::ptMsgQReceive(event_queue, buffer)) > 0;) {
        const Bytes message = syslink::ptMsgQGetParamType3(Bytes{buffer}.first(static_cast<size_t>(length)))->part2;
        // Byte 0 is the port, byte 6 the kind of message, and the content starts at byte 9. Digit
        // 5 on port 2 thus reads "2: 187 05".
        found.push_back(core::format("%d: %d ", message[0], message[6]) + to_hex(message.subspan(9)));
    }
    return found;
}

}  // namespace gw::test

// netfwd is the only device of this board.
namespace gw::platform {

int open_device(const char* /*path*/) { return sim::kernel::open(abi::kNetfwdMajor); }
void close_device(int /*device*/) {}
int read_device(int /*device*/, unsigned /*selector*/, MutableBytes /*buffer*/) { return -EBADF; }
int write_device(int /*device*/, unsigned /*selector*/, Bytes /*data*/) { return -EBADF; }
int command_device(int /*device*/, unsigned /*command*/, uintptr_t /*argument*/) { return -EBADF; }

int control_device(int /*device*/, unsigned command, MutableBytes record) {
    // Security commands have the highest numbers, so one comparison separates them. They do not
    // reach the simulated kernel.
    if (command >= abi::kFirstCryptoCommand) return test::security_command(command, record);
    return static_cast<int>(sim::kernel::ioctl(abi::kNetfwdMajor, command, record));
}

}  // namespace gw::platform

// A circuit counts as idle when its ISDN call is down, hence the negation.
bool gw::callctl::CheckIdleStateToServiceFaxTone(Port /*circuit*/) { return !test::isdn_call_is_up; }
bool gw::callctl::COM_IS_T_Interface(uint8_t /*line*/) { return false; }
void gw::callctl::ISDB_LedControl(uint8_t /*pattern*/) {}
void gw::dspctl::Check_Link_Staus(uint8_t /*link*/) {}
