// vp_gtlReadCB with any message, while a caller waits for its answer and after it has gone.
#include "app/callctl/nms/dsp_alarms.h"
#include "app/callctl/voice/direct_commands.h"
#include "app/core/hooks.h"
#include "app/dspctl/hooks.h"
#include "sim/platform/csme.h"
#include "tests/support/bytes.h"
#include "tests/support/voice_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gw;
    static const bool started = test::start_voice_stack();
    if (!started) std::abort();

    ByteReader in{{data, size}};
    const uint8_t choice = in.u8();
    test::Buffer body(in.rest().begin(), in.rest().end());
    const auto offer = [&] {
        const uint16_t layout = (choice & 0x80) != 0 ? dspctl::kCommandChannel : dspctl::kLibraryMessage;
        (void)dspctl::vp_gtlReadCB(0, dspctl::make_message(layout, dspctl::kSupervisorChannel, body));
    };

    // The input gets there just ahead of the DSP's own answer, and with its index.
    sim::board_dsp().rewrite_answers([&](const sim::dsp::Message& answer) {
        if (body.size() > 1) body[1] = answer.commands.front().index;
        offer();
    });
    switch (choice % 4) {
        case 0: (void)core::dctl_readRegMDII(1, 2, callctl::kAnswerTimeMs); break;
        case 1: (void)core::dctl_writeRegMDII(1, 4, 0x01E1, callctl::kAnswerTimeMs); break;
        case 2: (void)callctl::va_veryfySpuCodeVersion(); break;
        default: callctl::va_StatisticsNIF(0); break;
    }
    sim::board_dsp().rewrite_answers(nullptr);

    offer();
    callctl::checkDspAlarm();
    return 0;
}
