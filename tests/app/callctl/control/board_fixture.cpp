/*
 * Drives call control inside the test process. Commands are written as hexadecimal text, wrapped
 * as queue messages and handed straight to Process_GWLNK_Msg(); the events it sends are read back
 * from a real message queue. The functions that call control needs from the folders above are
 * defined here and record their calls in `above`. start() has to come first, since it sets up the
 * configuration, the DSP and the queues, and time moves only as run() counts ticks.
 */
#include "tests/app/callctl/control/board_fixture.h"

#include "app/callctl/board/start.h"
#include "app/callctl/gwlnk/dispatcher.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/hooks.h"
#include "app/callctl/periodic.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/start.h"
#include "app/core/board.h"
#include "app/core/boot_environment.h"
#include "app/core/config_store.h"
#include "app/core/text.h"
#include "app/dspctl/hooks.h"
#include "app/syslink/address_info.h"
#include "sim/clock/clock.h"

namespace gw::test {

// Lives as long as the test program, and start() does not reset it: an answer that a test changes
// stays changed.
Above above;

void BoardControl::start(const Config& config) {
    ASSERT_EQ(std::system("ip link add eth1 type veth peer name dsp"), 0);
    sim::clock::freeze();
    core::set_board_size(2);
    core::ISDM_InitDev();
    core::ConfigParamInit();
    // Set after ConfigParamInit() and before InitializeValue(), which takes its values from the
    // configuration.
    for (const auto& [key, value] : config) core::config_set(key, value);
    ASSERT_EQ(callctl::InitializeValue(), 0);
    callctl::Dctl_Init_Dev();

    syslink::ptMsgQInitialize();
    // The receiving end of the same queue that call control gets below as its sending end.
    event_queue_ = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_RCV);
    callctl::g_atAppMainMsgQIDs.commands =
        syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_APP_MAIN, syslink::PT_MSGQ_MODE_RCV_NB);
    callctl::g_atAppMainMsgQIDs.events = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_SND);
}

void BoardControl::start_registered(const Config& config, const std::string& more_ies) {
    start(config);
    ASSERT_FALSE(command(31, kCallIdSet + more_ies));
    // Registration is complete only when both tone tables have come, so the check follows this.
    send_tone_tables();
    ASSERT_TRUE(callctl::is_registered());
    // Drops the events and console text of the registration, so that a test sees only its own.
    // Recorded hook calls are not dropped.
    take_events();
    console.take();
}

void BoardControl::send_tone_tables() {
    // Command 5 brings the tones and command 6 the frequencies: 01A9 is 425 Hz.
    command(5, "13 0B 01 0A 00 32 32 00 00 00 00 00 00");
    command(5, "13 01 82");
    command(6, "16 04 01A9 0000");
}

// Builds call id, 07 02, code, two-byte length and body. Code 187 with no body on port 2 becomes
// C0000002 07 02 BB 0000. The length counts bytes, not the characters of the text.
bool BoardControl::command(uint8_t code, const std::string& body, uint8_t port) {
    const std::string call_id = port == 0 ? "AABBCCDD" : core::format("C00000%02X", port);
    return deliver(call_id + core::format("07 02 %02X %04zX", code, hex(body).size()) + body);
}

bool BoardControl::deliver(const std::string& message, uint8_t queue_code, uint32_t sub_message) {
    const Buffer payload = hex(message);
    syslink::PtMsgQBuffer buffer{};
    const size_t length = syslink::ptMsgQWriteParamType3(buffer, {sub_message, {}, payload});
    EXPECT_TRUE(syslink::ptMsgQWriteHeaderAll(buffer, syslink::PT_MSGQ_OBJ_PROT_RX, syslink::PtMessage{queue_code},
                                              length - 4));
    return callctl::Process_GWLNK_Msg(Bytes{buffer}.first(length)) == callctl::Outcome::kRestartBoard;
}

void BoardControl::connect_call(uint8_t port) { command(66, "02 04 0A0A0A02 17 02 2710 1A 02 01 02 1B 01 08", port); }

// Begins with the events already waiting, then empties the queue after each tick, so that an event
// carries the tick that sent it. `restarting` stays set: a later call runs no more ticks.
std::vector<Event> BoardControl::run(uint32_t ticks) {
    std::vector<Event> events = take_events();
    for (uint32_t tick = 0; tick < ticks && !restarting; ++tick) {
        ++core::TimeCountInterval;
        if (!callctl::is_registered()) callctl::Process_IsdmRegGWLNK();
        restarting = callctl::ProcessISDM() == callctl::Outcome::kRestartBoard;
        for (const Event& event : take_events()) events.push_back(event);
    }
    return events;
}

// Undoes the layout that command() builds: the code is byte 6 and the body starts at byte 9, after
// the two length bytes. C0 00 00 02 07 02 BC 00 00 gives code 188 and an empty body.
std::vector<Event> BoardControl::take_events() {
    std::vector<Event> events;
    syslink::PtMsgQBuffer buffer;
    for (int length; (length = syslink::ptMsgQReceive(event_queue_, buffer)) > 0;) {
        const auto parts = syslink::ptMsgQGetParamType3(Bytes{buffer}.first(length)).value();
        const auto destination = syslink::parse_address_info(parts.part1).value();
        events.push_back({core::TimeCountInterval, parts.SubMsg == syslink::PT_SUBMSG_TX_MC, destination.address,
                          destination.mac ? std::optional{to_hex(*destination.mac)} : std::nullopt, to_hex(parts.part2),
                          parts.part2[6], to_hex(parts.part2.subspan(9))});
    }
    return events;
}

std::string BoardControl::committed(const std::string& key) {
    // Loads the configuration anew, for the code under test as well as for this look.
    core::ConfigParamInit();
    return stored(key);
}

std::string BoardControl::stored(const std::string& key) { return core::ConfigGetParam(key).value_or("-"); }

std::string BoardControl::boot_variable(const std::string& name) {
    std::string value;
    return core::getbootenv(name, value) == 0 ? value : "-";
}

// Empties the record, so a second call tells only what came in between.
std::string BoardControl::take_calls() {
    std::string all;
    for (const std::string& call : std::exchange(above.calls, {})) all += (all.empty() ? "" : "; ") + call;
    return all;
}

}  // namespace gw::test

namespace gw::callctl {
namespace {

using test::above;

// Gives texts such as "keep 2 D1 D2": the call, its circuit or line, then the data if there is
// some.
void note(const std::string& call, int number, Bytes data = {}) {
    above.calls.push_back(call + " " + std::to_string(number) + (data.empty() ? "" : " " + test::to_hex(data)));
}

}  // namespace

bool COM_IS_T_Interface(uint8_t /*line*/) { return above.user_side; }
void ISDB_LedControl(uint8_t /*pattern*/) {}
void L2_FixedTEIAssignment(uint8_t line) { note("fixed TEI", line); }
void L1_DisableAllISACInterrupts() { above.calls.emplace_back("mask"); }
void L1_EnableAllISACInterrupts() { above.calls.emplace_back("unmask"); }
void ppp_enable(Port circuit) { note("data on", circuit); }
void ppp_disable(Port circuit) { note("data off", circuit); }
void ppp_store_data_to_tmpbuf(Port circuit, Bytes first_part) { note("keep", circuit, first_part); }
void ppp_xferdata(Port circuit, Bytes data) { note("send", circuit, data); }
void ISDB_Q931CmdProcess(Port circuit, uint8_t code, Bytes body) {
    note("q931 " + std::to_string(code), circuit, body);
}
void ISDB_SetLineAttributes(Port circuit, IeList ies) { note("line", circuit, ies.bytes()); }
// Circuit 3 is the one without a B channel, so that tests can see both answers.
bool ISDB_BchannelIsAvailable(Port circuit) { return circuit != 3; }
void ISDN_ForcedCallRelease(Port circuit) { note("release", circuit); }
// One bit for each circuit: a value of 4 puts circuit 2 in state 10 and leaves the others in 0.
// The idle check below asks here, so the two cannot disagree.
uint8_t L3_GetState(Port circuit) { return (above.circuits_in_call >> circuit & 1) != 0 ? 10 : 0; }
bool CheckIdleStateToServiceFaxTone(Port circuit) { return L3_GetState(circuit) == 0; }
void _RomDownFromKorp() {}
void mnt_SendPsuCtrl(Bytes control) { above.calls.push_back("cabinet " + test::to_hex(control)); }
void uart_NRDisplay() {}

bool FTPClientStart() {
    above.calls.emplace_back("ftp");
    return above.ftp_starts;
}

}  // namespace gw::callctl

void gw::dspctl::Check_Link_Staus(uint8_t /*link*/) {}
