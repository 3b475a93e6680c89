// Sequences of peer messages, data-link events, KORB commands and ticks, on either side. Whatever they were, once the
// peers fall silent and the KORB clears, every channel must come to rest.
#include <cstdio>
#include <cstdlib>

#include "app/callctl/board/isdn_commands.h"
#include "app/callctl/gwlnk/sender.h"
#include "app/callctl/hooks.h"
#include "app/callctl/nms/line_control.h"
#include "app/callctl/voice/periodic.h"
#include "app/core/hooks.h"
#include "app/core/trace_switches.h"
#include "app/isdn/l1l2/lines.h"
#include "app/isdn/l1l2/primitives.h"
#include "app/isdn/l1l2/transfer_codes.h"
#include "app/isdn/l3/layer3.h"
#include "app/isdn/l3/network/terminal_processes.h"

namespace gw {
namespace {

using namespace isdn;

// One line, few terminals and few call references, so that the steps meet the same calls.
constexpr uint8_t kLine = 1;
constexpr std::array<uint8_t, 2> kCircuits{2, 3};
constexpr std::array<uint8_t, 4> kTeis{64, 65, 0, kBroadcastTei};
constexpr std::array<uint8_t, 8> kReferences{0x8E, 0x93, 0x01, 0x02, 0x8E, 0x0E, 0x00, 0x81};
constexpr std::array<uint8_t, 8> kSetupIes{0x04, 0x03, 0x80, 0x90, 0xA3, 0x18, 0x01, 0x83};
constexpr std::array<uint16_t, 8> kWaits{1, 134, 200, 266, 400, 1000, 2666, 6000};
constexpr int kMostSteps = 64;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "layer 3: %s\n", what);
    std::abort();
}

template <typename Choices>
auto pick(const Choices& choices, unsigned number) {
    return choices[number % choices.size()];
}

void run_passes(int count) {
    while (count-- > 0) layer3_pass();
    for (ISDN_MAILBOX sent; COM_DeleteQ(L3TOL2Q[kLine], sent);) {
        require(sent.id == MailboxId::DL_ESTABLISH_REQUEST || sent.length >= 4, "a message without a header");
    }
    while (BRI_Get4ByteFromHDLCQueue(MDLPRIMQ[kLine])) {
    }
}

// Leaps from expiry to expiry.
void wait(unsigned ticks) {
    while (ticks > 0 && L3_TmrBlk.running != kNoCell) {
        const auto due = static_cast<uint16_t>(L3_TmrBlk.cells[L3_TmrBlk.running].expiry - TIME_TICK_10ms);
        const unsigned leap = std::min<unsigned>(ticks, due);
        TIME_TICK_10ms += leap - 1;
        advance_tick();
        run_passes(1);
        ticks -= leap;
    }
}

void write_message(ByteWriter& writer, ByteReader& input) {
    const uint8_t choice = input.u8();
    writer.u8(pick(CMDEVT_TO_MSGTYPE_TBL, choice & 0x1F).message_type);
    if ((choice & 0x40) == 0) writer.bytes(kSetupIes);
    if ((choice & 0x80) != 0) writer.bytes(input.bytes(input.u8()));
}

void from_layer2(uint8_t choice, ByteReader& input) {
    ISDN_MAILBOX mailbox{.id = MailboxId::DL_DATA_INDICATION, .line = kLine, .tei = pick(kTeis, choice)};
    ByteWriter writer{MutableBytes{mailbox.message}.first(kMaxMessageLength)};
    if (const unsigned form = choice >> 2 & 7; form == 7) {
        mailbox.id = static_cast<MailboxId>(input.u8() % 8);
        writer.bytes(input.bytes(input.u8()));
    } else {
        write_message(writer.u8(0x08).u8(1).u8(pick(kReferences, form)), input);
    }
    require(COM_AddQ(L2TOL3Q, mailbox, writer.size()), "the queue is full");
}

void from_korb(uint8_t circuit, ByteReader& input) {
    std::array<uint8_t, 300> body;
    ByteWriter writer{body};
    write_message(writer, input);
    callctl::ISDB_Q931CmdProcess(circuit, callctl::GWS_Q931_SETUP, writer.written());
}

void take_step(ByteReader& input) {
    const uint8_t choice = input.u8();
    switch (choice >> 5) {
        case 0:
        case 1: from_layer2(choice, input); return run_passes(1);
        case 2: return from_layer2(choice, input);
        case 3: from_korb(pick(kCircuits, choice), input); return run_passes(1);
        case 4: return from_korb(pick(kCircuits, choice), input);
        case 5: return wait(pick(kWaits, choice));
        case 6: return run_passes(8);
        default: callctl::ISDN_ForcedCallRelease(pick(kCircuits, choice));
    }
}

// Every state takes at least one of the three.
void clear_everything() {
    for (const uint8_t type : {0x45, 0x4D, 0x5A}) {
        run_passes(4 * kMostSteps);
        for (const uint8_t circuit : kCircuits) {
            callctl::ISDB_Q931CmdProcess(circuit, COM_FindMsgTypeToEvt(type), bytes_of(type));
        }
    }
    run_passes(kMostSteps);
    wait(20'000);
    run_passes(kMostSteps);
}

}  // namespace

// Layer 3 stands alone here: these take the places of the console and of call control.
bool core::mnt_IsLogState() { return false; }

namespace callctl {

std::array<std::atomic<BlockState>, core::kMaxChannels> g_oBlkChannel;
std::array<std::atomic<TeiMode>, core::kMaxLines> g_oL2TeiMode;

void ISDB_SendEventToKORP(Port circuit, uint8_t, Bytes body) {
    require(circuit / 2 == kLine && !body.empty(), "an empty event, or one on another line");
}

void Gateway_Destroy_Channel(Port) {}

}  // namespace callctl
}  // namespace gw

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    ByteReader input{{data, size}};
    const uint8_t setup = input.u8();
    core::set_board_size(4);
    G_LineIntMode = (setup & 1) != 0 ? 0xFF : 0;
    core::tr_l3_Flag = setup >= 0xF0;
    init_timer_pools();
    L3_Initialize();

    for (int step = 0; step < kMostSteps && !input.empty(); ++step) take_step(input);
    clear_everything();

    for (const uint8_t circuit : kCircuits) {
        require(callctl::L3_GetState(circuit) == 0, "a call is left");
        require(!l3::L3_OtherCESAvailableToProceed(l3::L3_GetControlBoxWithId(circuit)), "a terminal is left");
    }
    require(L3_TmrBlk.running == kNoCell && !COM_GetTimerBlock(L3_TmrBlk), "a timer is left");
    return 0;
}
