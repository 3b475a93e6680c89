// The KORB's voice commands in any order, between ticks and tones. Whatever they are, tearing the ports down must leave
// nothing in the DSP or the relay.
//
// A step is u8 kind, u8 port, u8 length and that many bytes.
#include "app/callctl/board/settings.h"
#include "app/callctl/hooks.h"
#include "app/callctl/registration/korb.h"
#include "app/callctl/voice/channel.h"
#include "app/callctl/voice/commands.h"
#include "app/callctl/voice/periodic.h"
#include "app/callctl/voice/tone_detection.h"
#include "app/isdn/l3/calls.h"
#include "sim/clock/clock.h"
#include "sim/kernel/syscalls.h"
#include "sim/platform/csme.h"
#include "tests/fuzz/finding.h"
#include "tests/support/bytes.h"
#include "tests/support/voice_stack.h"

namespace gw::test {
namespace {

using namespace callctl;

void tick() {
    run_call_timers();
    ProcessCallBackDctl();
}

void hear_tone(Port port, ByteReader in) {
    if (!has_connection(port)) return;
    EventCallback(dspctl::DCTL_TONE_DETECT_EVENT, dspctl::ToneDetectEvent{port, in.u8(), 0, in.be32()});
}

// So that a call is found sooner. The first IE with an id counts, so the input can override each.
Buffer with_valid_connect(Bytes body) {
    static const Buffer usual = hex("1A 02 01 01  02 04 0A0A0A02  17 02 9C40");
    return Buffer{body.begin(), body.end()} + usual;
}

using Step = void (*)(Port port, Bytes body);
constexpr Step kSteps[] = {
    [](Port port, Bytes body) { Dev_Connect_Voice(port, IeList{body}); },
    [](Port port, Bytes body) { Dev_Connect_Voice(port, IeList{with_valid_connect(body)}); },
    [](Port port, Bytes body) { Dev_Disconnect_Voice(port, IeList{with_valid_connect(body)}); },
    [](Port port, Bytes body) { Dev_Tone_Ring(port, IeList{body}); },
    [](Port port, Bytes body) { Dev_Send_Tone(port, IeList{body}); },
    [](Port port, Bytes body) { Dev_Dtmf_Cmd(port, IeList{body}); },
    [](Port port, Bytes body) { Set_Dtmf_Mode(port, IeList{body}); },
    [](Port port, Bytes body) { Dev_Rtp_Band(port, IeList{body}); },
    [](Port port, Bytes body) { ISDB_SetLineAttributes(port, IeList{body}); },
    Set_Echo_Cancel,
    Fax_Tone_Control,
    [](Port port, Bytes body) { hear_tone(port, ByteReader{body}); },
    [](Port port, Bytes) { Gateway_Destroy_Channel(port); },
    [](Port, Bytes body) {
        for (size_t count = 0; count <= body.size(); ++count) tick();
    },
};

void run(ByteReader in) {
    const uint8_t settings = in.u8();
    g_TargetSystem_Id = (settings & 1) != 0 ? kSystemZt : kSystemRux;
    g_T38Enable = (settings & 2) != 0;
    g_DualFilterEnabled = (settings & 4) != 0;
    g_FaxEchocan = (settings & 8) != 0;
    for (Port port = 0; port < core::MAX_DEV_NO; ++port) {
        isdn::l3::L3_GetControlBoxWithId(port).state = isdn::l3::CallState::kActive;
    }

    while (!in.empty()) {
        const Step step = kSteps[in.u8() % std::size(kSteps)];
        const auto port = static_cast<Port>(in.u8() % core::MAX_DEV_NO);
        step(port, in.bytes(in.u8()));
    }

    for (Port port = 0; port < core::MAX_DEV_NO; ++port) Dctl_Destroy_Channel(port);
    for (int count = 0; count < 31; ++count) tick();
    require(sim::board_dsp().channels().empty());
    require(!contains(sim::kernel::read_proc("relay_ports").value_or("out_dev"), "out_dev"));
}

}  // namespace
}  // namespace gw::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        gw::sim::clock::freeze();  // joining a paging group sleeps
        return gw::test::start_voice_stack();
    }();
    gw::test::require(started);
    gw::test::run(gw::ByteReader{{data, size}});
    return 0;
}
