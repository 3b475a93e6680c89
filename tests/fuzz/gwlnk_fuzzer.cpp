// Sequences of the KORB's commands and of ticks, on a registered board with every handler, both modules and the DSP
// model. No command may crash or hang the board, or damage its configuration.
//
// A step is a choice (call id and ticks), a code, a length and the body.
#include <cstdio>
#include <cstdlib>
#include <tuple>

#include "app/callctl/board/start.h"
#include "app/callctl/gwlnk/dispatcher.h"
#include "app/callctl/gwlnk/queues.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/periodic.h"
#include "app/callctl/registration/registration.h"
#include "app/callctl/voice/periodic.h"
#include "app/callctl/voice/start.h"
#include "app/core/addressing.h"
#include "app/core/config_store.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/stack.h"
#include "app/isdn/l3/layer3.h"
#include "kmod/kernel/kernel.h"
#include "sim/clock/clock.h"
#include "tests/support/bytes.h"

namespace gw {
namespace {

using namespace callctl;
using test::hex;

constexpr int kMostSteps = 24;
constexpr std::array<unsigned, 8> kTicks{0, 0, 0, 1, 1, 31, 100, 1000};

syslink::PtMsgQHandle events = syslink::kNoQueue;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "call control: %s\n", what);
    std::abort();
}

void check_events() {
    syslink::PtMsgQBuffer buffer;
    for (int length; (length = syslink::ptMsgQReceive(events, buffer)) > 0;) {
        const auto parts = syslink::ptMsgQGetParamType3(Bytes{buffer}.first(length));
        require(parts && parts->part2.size() == kGwlnkHeaderSize + load_be16(&parts->part2[7]), "a malformed event");
    }
}

// The board carries on where it would restart, which only leads to more states.
void deliver(Bytes message) {
    syslink::PtMsgQBuffer buffer{};
    const size_t length = syslink::ptMsgQWriteParamType3(buffer, {syslink::PT_SUBMSG_RX_UC, {}, message});
    require(
        syslink::ptMsgQWriteHeaderAll(buffer, syslink::PT_MSGQ_OBJ_PROT_RX, syslink::PtMessage::MPPPCmd, length - 4),
        "no header");

    // Of its exact size, so that a read past its end shows.
    std::ignore = Process_GWLNK_Msg(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length));
    check_events();
}

void command(CallId call_id, uint8_t code, Bytes body) {
    std::array<uint8_t, kGwlnkMaxSize> buffer;
    ByteWriter message{buffer};
    write_gwlnk(message, {call_id, 0, code, body});
    deliver(message.written());
}

void run(unsigned ticks) {
    while (ticks-- > 0) {
        ++core::TimeCountInterval;
        if (!is_registered()) Process_IsdmRegGWLNK();
        std::ignore = ProcessISDM();
        ProcessCallBackDctl();
        isdn::layer3_pass();
        check_events();
    }
}

bool start_board() {
    require(std::system("ip link add eth0 type veth peer name eth1") == 0, "no interfaces");
    sim::clock::freeze();
    require(if_init() == 0, "no netfwd");
    core::set_board_size(4);
    core::ISDM_InitDev();
    core::ConfigParamInit();
    core::config_set("BYSTANDER", "unharmed");
    require(InitializeValue() == 0, "no addresses");
    Dctl_Init_Dev();
    isdn::prepare_stack();
    isdn::L3_Initialize();

    syslink::ptMsgQInitialize();
    events = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_RCV);
    g_atAppMainMsgQIDs.commands = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_APP_MAIN, syslink::PT_MSGQ_MODE_RCV_NB);
    g_atAppMainMsgQIDs.events = syslink::ptMsgQOpen(syslink::PT_MSGQ_OBJ_PROT_TX, syslink::PT_MSGQ_MODE_SND);
    return true;
}

// A call-id set that changes the board's addresses back ends early, and one from a new KORB is refused once.
void register_board() {
    static const test::Buffer call_id_set =
        hex("03 28 0000000001 0000000002 0000000003 0000000004 0000000005 0000000006 0000000007 0000000008"
            "23 06 0200000000AB  24 04 0A0A0A02  02 04 0A0A0AFD  38 04 0A0A0A01  26 04 FFFFFF00  70 01 05"
            "04 04 00000000  64 04 00000000");
    begin_registration(StartPoint::kCold, 1);
    for (int attempt = 0; attempt < 3; ++attempt) command(kRegistrationCallId, GWS_CMD_CALL_ID_SET, call_id_set);
    command(kPortZeroCallId, GWS_CMD_TONE_CADENCE, hex("13 01 82"));
    command(kPortZeroCallId, GWS_CMD_TONE_FREQUENCY, hex("16 00"));
    require(is_registered(), "the board cannot be registered again");
}

void end_calls() {
    command(kPortZeroCallId, NMS_CMD_LINE_CONTROL, hex("01 01 06  02 08 0001020304050607"));
    command(kPortZeroCallId, NMS_CMD_LINE_CONTROL, hex("01 01 04"));
}

}  // namespace

// No download is started from here.
bool callctl::FTPClientStart() { return false; }
void callctl::_RomDownFromKorp() {}

}  // namespace gw

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    [[maybe_unused]] static const bool started = start_board();
    register_board();

    ByteReader input{{data, size}};
    for (int step = 0; step < kMostSteps && !input.empty(); ++step) {
        const uint8_t choice = input.u8();
        const uint8_t code = input.u8();
        const size_t length = input.u8();
        const Bytes body = input.bytes(std::min(length, input.remaining()));

        core::tr_bt_Flag = (choice & 0x80) != 0;
        if ((choice & 0x40) != 0) {
            deliver(body);
        } else {
            command(g_dwCallID[choice & 7], code, body);
        }
        run(kTicks[choice >> 3 & 7]);
    }
    end_calls();

    require(core::ConfigCommit() == 0, "the configuration cannot be committed");
    require(core::config_equals("BYSTANDER", "unharmed"), "the configuration is damaged");
    return 0;
}
